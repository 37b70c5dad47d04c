// The text of an error record.
#include "base/error.h"

namespace argonite {

String errorText(const Error& error) {
  String text = toString(statusName(error.status));
  if (!error.message.empty()) {
    text += ", ";
    text += error.message;
  }
  return text;
}

}  // namespace argonite
