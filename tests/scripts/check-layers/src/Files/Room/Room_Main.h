#pragma once

#include "Files/Base/Base.h"
