#include "Files/Trundor/Trundor.h"
