// The function fixture with the file functions registered and a sandbox in a
// fresh temporary folder: cwd (the current directory), game (read folder) and
// save (write folder).
#pragma once

#include "Files/Function/Function_Services.h"
#include "Files/Support/FileFixture.h"
#include "FunctionFixture.h"
#include "support/ConsoleCapture.h"

#include <string>

namespace vl_test
{
class FileFunctionTest : public FunctionTest
{
protected:
    struct Sandbox : FileFixture
    {
        void TestBody() override {}
    };
    Sandbox box;
    std::string &game = box.game, &save = box.save, &cwd = box.cwd, &root = box.root;

    void SetUp() override
    {
        FunctionTest::SetUp();
        Function_File_Init();
        box.SetUp();
    }
    void TearDown() override
    {
        FileSlots_Clear(); // every slot closed before the folders go
        box.TearDown();
        FunctionTest::TearDown();
    }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        FileFixture::WriteBytes(path, bytes);
    }
    static std::string ReadBytes(const std::string& path) { return FileFixture::ReadBytes(path); }
    static bool Exists(const std::string& path) { return FileFixture::Exists(path); }
};
} // namespace vl_test
