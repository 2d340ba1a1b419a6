#pragma once
// Ended boards whose ending save the server never acknowledged (the end check gave up), kept
// in the settings store so that the next start of the same student's test sends them again
// instead of having the board played a second time.
//
// Stored text, one key per board ("BTestPendingEnd.<owner>.<group>.<student>.<board>"):
// "<student worth>,<computer worth>,<student moves>,<level>,<size>,<moves as hex>". The store
// is a file: a value that does not read back whole is logged and ignored.
#include "strength/BTestExchange.h"
#include "strength/TestPanInfo2.h"

namespace strength {

// Keeps the ended board (and writes the store).
void KeepPendingEnd(const TestPanInfo2& board);
// Forgets the board's kept copy, if any.
void ForgetPendingEnd(const TestPanInfo2& board);
// The kept ended copy of board boardNo of that student's test, or null.
TestPanInfo2Ptr FindPendingEnd(const BTestOwner& who, int boardNo);

}  // namespace strength
