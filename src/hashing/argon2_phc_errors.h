// Engine errors as PHC-layer errors.
#pragma once

#include "argon2/argon2_error.h"
#include "phc/phc_error.h"

namespace argonite {

// How an Argon2 failure reads on the PHC path.
PhcError phcErrorFromArgon2(Argon2Error error) noexcept;

}  // namespace argonite
