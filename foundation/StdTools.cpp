#include "StdTools.h"
