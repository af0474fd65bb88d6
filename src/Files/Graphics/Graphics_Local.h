// Internals shared by the device, state, batcher and texture files of the graphics layer.
#pragma once

#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"

struct GraphicsDeviceState
{
    D3D::Device* device = nullptr;                // none: every operation does nothing
    void* window = nullptr;                       // the device window
    D3D::PresentParameters params;                // kept for every reset
    int32_t multisampleCount = 0;                 // 0 or 2, 4, 8, 16; used at the next reset
    uint32_t swapEffect = D3D::SWAP_COPY;         // used at the next reset; copy
    uint8_t vsync = 0;                            // presents wait for the display; 0
    int32_t backBufferW = 640, backBufferH = 480; // pixels
    int32_t clientW = 640, clientH = 480;         // game window's client area, pixels
    AdapterInfo* adapters = nullptr;              // managed array
    int32_t adapterCount = 0;
};
extern GraphicsDeviceState g_Gfx;

// Render-state and sampler caches (Graphics_States.cpp).
void Graphics_ClearCaches();
void Graphics_InvalidateSamplerCache();
// Stores and sets a matrix as it is (a projection already corrected).
void Graphics_RestoreMatrix(int32_t index, const float m[16]);
// Overlay shadows kept by the render-state setter.
extern uint8_t Graphics_DepthFlag, Graphics_FogFlag, Graphics_LightingFlag;
extern int32_t Graphics_CullCode;
// The batcher's vertex format, so direct draws set it only when it changes.
extern uint32_t Batch_CurrentFormat;
void Batch_ForgetTexture(Texture* texture);
// The drawers' view of the texture table and the texture-page items (Graphics_Texture.cpp).
TextureEntry* Graphics_TextureEntry(int32_t id); // valid entries only; null otherwise
TPAGEntry* Graphics_TPAGItem(uint32_t offset);   // an item of the table, written back to; null otherwise
