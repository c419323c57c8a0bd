#include "art.h"
