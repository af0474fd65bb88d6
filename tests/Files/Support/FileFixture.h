// A sandbox laid out in a fresh temporary folder: the current directory, the
// game directory, the working directory and the save directory, with the
// folder hooks pointing at them.
#pragma once

#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vl_test
{
// SetUp builds the folders before a test and TearDown removes them, so a test may change files,
// hooks and lists freely. The hook strings, the hooks and the current directory belong to the
// whole process, so two fixtures must not be live at once.
class FileFixture : public testing::Test
{
public:
    // Static because the hooks are lambdas without captures and cannot reach the object. They hand
    // out c_str() pointers, which may go stale once SetFolders assigns new strings.
    static inline std::string s_Game, s_Save, s_Work; // what the hooks return

    std::string root, cwd, game, work, save; // absolute, without trailing '/'
    std::string oldCwd;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vl_files_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // realpath resolves links in the temporary path, so root agrees with what getcwd reports
        // after the chdir and paths can be compared as text.
        char real[PATH_MAX];
        ASSERT_NE(realpath(tmpl, real), nullptr);
        root = real;
        cwd = root + "/cwd";
        game = root + "/game";
        work = root + "/work";
        save = root + "/save";
        for (const std::string& d : {cwd, game, work, save}) std::filesystem::create_directories(d);
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // Taken before the chdir so that TearDown can go back. If SetUp stops earlier, it stays
        // empty and TearDown leaves the current directory alone.
        oldCwd = here;
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        SetFolders(game + "/", save + "/", work);
        LoadSave_SetGameDirectoryHook([] { return s_Game.c_str(); });
        LoadSave_SetUserDataDirectoryHook([] { return s_Save.c_str(); });
        // An empty string becomes null, which lets a test play an unset working directory.
        LoadSave_SetWorkingDirectoryHook([] { return s_Work.empty() ? nullptr : s_Work.c_str(); });
    }

    void TearDown() override
    {
        LoadSave_SetGameDirectoryHook(nullptr);
        LoadSave_SetUserDataDirectoryHook(nullptr);
        LoadSave_SetWorkingDirectoryHook(nullptr);
        AllowedFileList_Clear();
        if (!oldCwd.empty()) (void)chdir(oldCwd.c_str());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static void SetFolders(const std::string& g, const std::string& s, const std::string& w)
    {
        s_Game = g;
        s_Save = s;
        s_Work = w;
    }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string& path)
    {
        // lstat looks at a link itself, so a link whose target is gone still counts.
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    static std::string ResolveRead(const char* name, int32_t size = kLoadSave_PathSize)
    {
        // The 'x' filling shows that the resolver wrote its own terminator: a refusal has to come
        // back empty, not as leftovers.
        std::string buffer(static_cast<size_t>(size), 'x');
        LoadSave_ResolveReadPath(buffer.data(), size, name);
        return buffer.c_str();
    }

    static std::string ResolveWrite(const char* name, int32_t size = kLoadSave_PathSize)
    {
        std::string buffer(static_cast<size_t>(size), 'x');
        LoadSave_ResolveWritePath(buffer.data(), size, name);
        return buffer.c_str();
    }

    // Takes a managed string, gives it back as std::string and frees it.
    static std::string Take(char* managed)
    {
        std::string s = managed ? managed : "<null>";
        VL_FREE(managed);
        return s;
    }
};
} // namespace vl_test
