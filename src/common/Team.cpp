#include "common/Team.h"
