#include "Files/Graphics/Graphics.h"
#include "Host/Window/HostWindow.h"
