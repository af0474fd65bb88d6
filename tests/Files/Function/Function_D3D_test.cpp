// The 3D functions of game code over the recording device: the stack's answers,
// the light functions' conversions (truncated or rounded indexes, a string
// ambient colour ignored, a zero direction ignored), the fog distances' low 16
// bits, and model files through the sandbox.
#include "Files/Function/FileFunctionFixture.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Host/D3D/HostD3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Gives a test a 64 by 48 screen on a recording device, so what a script function did can be read
// back from render states and lights. The 3D mode, fog, models and device factory are
// process-wide, hence the undoing in TearDown.
class D3DFunctions : public vl_test::FileFunctionTest
{
protected:
    void SetUp() override
    {
        FileFunctionTest::SetUp();
        Function_D3D_Init();
        // The factory has to be in place before CreateDevice runs, and dev is fetched last because
        // there is no device until then.
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, true); });
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, 64, 48, 0));
        GR_ResetRequest = 0;
        Graphics::InitState();
        dev = Graphics_GetDevice();
    }
    void TearDown() override
    {
        // Models, 3D state and fog are put back while the screen still exists; the screen and the
        // device go after them.
        D3DModel_Reset();
        GR_3D_Reset();
        GR_D3D_Set_Fog(false, 0, 0, 1);
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        FileFunctionTest::TearDown();
    }
    // A float render state is held as its 32-bit pattern. Copying the bytes recovers it, where a
    // numeric cast would turn -1.0, stored as 0xBF800000, into a huge positive number.
    float RenderFloat(uint32_t state)
    {
        uint32_t v = dev->GetRenderState(state);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    D3D::Device* dev = nullptr;
};

TEST_F(D3DFunctions, ModeAndStackAnswers)
{
    EXPECT_EQ(Real("d3d_start"), 1);
    EXPECT_EQ(GR_3D_Mode, 1);
    EXPECT_EQ(Real("d3d_transform_stack_empty"), 1);
    // The stack takes 51 pushes; the next answers 0 and adds nothing to rely on.
    for (int i = 0; i < 51; ++i) ASSERT_EQ(Real("d3d_transform_stack_push"), 1) << i;
    EXPECT_EQ(Real("d3d_transform_stack_push"), 0);
    EXPECT_EQ(Real("d3d_transform_stack_empty"), 0);
    Real("d3d_transform_stack_clear");
    EXPECT_EQ(Real("d3d_transform_stack_pop"), 0);
    Real("d3d_set_depth", {20000});
    EXPECT_EQ(GR_3D_GetDepth(), 16000);
    EXPECT_EQ(Real("d3d_end"), 1);
    EXPECT_EQ(GR_3D_Mode, 0);
}

TEST_F(D3DFunctions, LightsConvertTheirArguments)
{
    // Runs while the ambient state is still 0, so an unchanged 0 shows that the string was
    // ignored.
    Real("d3d_light_define_ambient", {"white"});
    EXPECT_EQ(dev->GetRenderState(D3D::RS_AMBIENT), 0u) << "a string defines nothing";
    // 255.9 becomes 255, red in the low byte of a script colour and in bits 16 to 23 of the
    // device's. Rounding to 256 would have set green to 1 instead.
    Real("d3d_light_define_ambient", {255.9});
    EXPECT_EQ(dev->GetRenderState(D3D::RS_AMBIENT), 0x00FF0000u) << "red 255, truncated";

    Real("d3d_light_define_direction", {1.9, 0, 0, 4, 0xFFFFFF});
    EXPECT_EQ(dev->GetLight(1).type, uint32_t(D3D::LIGHT_DIRECTIONAL)) << "index truncated";
    EXPECT_FLOAT_EQ(dev->GetLight(1).direction.z, 1) << "the direction is normalised";
    // Normalising a zero vector would divide 0 by 0, so light 1 must keep z = 1 from the call
    // before.
    Real("d3d_light_define_direction", {1, 0, 0, 0, 0x0000FF});
    EXPECT_FLOAT_EQ(dev->GetLight(1).direction.z, 1) << "a zero direction leaves the light";
    EXPECT_FALSE(std::isnan(dev->GetLight(1).direction.x));

    // The same 1.9 that named light 1 above names light 2 here.
    Real("d3d_light_define_point", {1.9, 10, 20, 30, 100, 0xFFFFFF});
    EXPECT_EQ(dev->GetLight(2).type, uint32_t(D3D::LIGHT_POINT)) << "index rounded";
    Real("d3d_light_enable", {2, 1});
    EXPECT_TRUE(dev->GetLightEnable(2));
}

TEST_F(D3DFunctions, FogDistancesAreTheirLowSixteenBits)
{
    // 65636.7 loses its fraction and then 65536, leaving 100. The start shows that the 16 bits are
    // read as signed: -1 stays -1 and does not become 65535.
    Real("d3d_set_fog", {1, 0xFF, -1, 65636.7});
    EXPECT_EQ(RenderFloat(D3D::RS_FOGSTART), -1);
    EXPECT_EQ(RenderFloat(D3D::RS_FOGEND), 100) << "65636 wraps to 100";
}

TEST_F(D3DFunctions, ModelFilesGoThroughTheSandbox)
{
    vl_test::ConsoleCapture console;
    int32_t m = int32_t(Real("d3d_model_create"));
    Real("d3d_model_vertex_color", {m, 1, 2, 3, 0x123456, 0.25});
    Real("d3d_model_cylinder", {m, 0, 0, 0, 1, 1, 1, 1, 1, 0.7, 10.4});
    // Saving answers -1 for an argument of the wrong type, 0 for a refused path and 1 for success.
    EXPECT_EQ(Real("d3d_model_save", {m, 7}), -1) << "a real as the name";
    EXPECT_EQ(Real("d3d_model_save", {"0", "x.txt"}), -1) << "a string as the index";
    EXPECT_EQ(Real("d3d_model_save", {m, "../escape.txt"}), 0) << "outside the save folder";
    ASSERT_EQ(Real("d3d_model_save", {m, "models\\ship.txt"}), 1);
    EXPECT_TRUE(Exists(save + "/models/ship.txt"));

    int32_t n = int32_t(Real("d3d_model_create"));
    EXPECT_EQ(Real("d3d_model_load", {n, "models/ship.txt"}), 1);
    ASSERT_EQ(D3DModel_CommandCount(n), 2);
    const D3DModelCommand* c = D3DModel_Command(n, 0);
    // 0x123456 is below 2 to the 24th, so a float holds the colour exactly.
    EXPECT_EQ(c->values[3], float(0x123456));
    EXPECT_EQ(c->values[4], 0.25f);
    c = D3DModel_Command(n, 1);
    EXPECT_EQ(c->values[8], 1) << "closed from 0.5";
    EXPECT_EQ(c->values[9], 10) << "steps rounded";

    EXPECT_EQ(Real("d3d_model_load", {n, "missing.txt"}), 0);
    EXPECT_TRUE(console.Has("d3d_model_load - unable to find file missing.txt\n"));
    WriteBytes(game + "/bad.txt", "101\n0\n");
    // The two commands loaded earlier are gone afterwards, so a found file replaces the content
    // even when it yields no commands.
    EXPECT_EQ(Real("d3d_model_load", {n, "bad.txt"}), 1) << "found, though not a model";
    EXPECT_EQ(D3DModel_CommandCount(n), 0);
}
} // namespace
