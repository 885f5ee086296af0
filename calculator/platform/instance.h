// Whether another instance of the program runs.
#ifndef TESSEL_PLATFORM_INSTANCE_H
#define TESSEL_PLATFORM_INSTANCE_H

namespace platform {

// Whether another instance of the program is running; the first call also marks this one as
// running, for as long as it lives.
bool PreviousInstance();

}  // namespace platform

#endif
