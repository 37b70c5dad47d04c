// Results whose error is the Error record: what every layer above the PHC text returns.
#pragma once

#include "base/basic_result.h"
#include "base/error.h"

namespace argonite {

template <class T>
using Result = BasicResult<T, Error>;
using Outcome = BasicOutcome<Error>;

}  // namespace argonite
