#include "StdSQLite3.h"
