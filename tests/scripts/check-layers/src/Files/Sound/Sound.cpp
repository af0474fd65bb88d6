#include "Files/Graphics/Graphics.h"
