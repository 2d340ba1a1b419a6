#pragma once
// The time a student's test has been played, kept on the device so that a test resumed after
// the client ended counts on from where it stopped instead of from 00:00. One stored whole
// number of seconds per test ("BTestElapsed.<owner>.<group>.<student>"); 0 is none.
#include "strength/BTestExchange.h"

namespace strength {

// The kept seconds of that student's test, 0 when none (or unreadable).
int KeptElapsed(const BTestOwner& who);
// Keeps the seconds (and writes the store).
void KeepElapsed(const BTestOwner& who, int seconds);
// Forgets them (the test has ended).
void ForgetElapsed(const BTestOwner& who);

}  // namespace strength
