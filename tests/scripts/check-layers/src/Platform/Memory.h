// Foundation.
#pragma once
