#include "GroupsFixture.h"
