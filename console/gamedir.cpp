#include "gamedir.h"
