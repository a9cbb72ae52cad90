/*
 * Checks how the documents folder is found from environment variables and a user-dirs.dirs file.
 * Each fixture test writes its settings into a scratch folder, adjusts HOME or XDG_CONFIG_HOME
 * where needed, and compares the answer of UserDocumentsFolder with a literal path. Several tests
 * change the file or the variables between calls, so they rely on both being read anew each time.
 * The environment belongs to the whole process, hence the saving and restoring around every
 * fixture test.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rezida::platform {
namespace {

// Points HOME and XDG_CONFIG_HOME at a scratch folder and restores both.
class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables are saved before the assertion below, which leaves SetUp early on
        // failure; TearDown still runs then and needs the saved values.
        saveVariable("HOME", savedHome_, hadHome_);
        saveVariable("XDG_CONFIG_HOME", savedConfig_, hadConfig_);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/rezida-folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        setenv("HOME", "/home/tester", 1);
        setenv("XDG_CONFIG_HOME", scratch_.c_str(), 1);
    }
    void TearDown() override {
        // Files go first and the inner folder before the outer, since rmdir removes only empty
        // folders. Results are ignored because a test need not have created both files.
        std::remove((scratch_ + "/user-dirs.dirs").c_str());
        std::remove((scratch_ + "/.config/user-dirs.dirs").c_str());
        rmdir((scratch_ + "/.config").c_str());
        rmdir(scratch_.c_str());
        restoreVariable("HOME", savedHome_, hadHome_);
        restoreVariable("XDG_CONFIG_HOME", savedConfig_, hadConfig_);
    }

    // Opening with "wb" empties an existing file, so each call replaces the earlier settings. A
    // failed assertion here ends only this helper, not the calling test.
    void writeSettings(const std::string& folder, const std::string& text) {
        FILE* file = std::fopen((folder + "/user-dirs.dirs").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    static std::string documents() {
        char buffer[512];
        if (!UserDocumentsFolder(buffer, sizeof buffer)) return "<none>";
        return buffer;
    }

    std::string scratch_;

private:
    // The value is copied because a later setenv may invalidate the pointer from getenv. The flag
    // keeps an unset variable apart from one set to an empty string.
    static void saveVariable(const char* name, std::string& value, bool& had) {
        const char* current = std::getenv(name);
        had = current != nullptr;
        if (had) value = current;
    }
    static void restoreVariable(const char* name, const std::string& value, bool had) {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::string savedHome_;
    std::string savedConfig_;
    bool hadHome_ = false;
    bool hadConfig_ = false;
};

TEST_F(UserFolders, ReadsTheDocumentsEntryOrFallsBackToHome) {
    struct Case {
        const char* settings;
        const char* expected;
    };
    const std::string longLine(5000, 'x');
    // The last valid entry wins, and backslash escapes are undone inside the quotes. Entries that
    // are commented out, relative, unclosed, unquoted or differently named count as absent, which
    // leaves HOME itself as the answer.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/tester/Docs"},
        {"  XDG_DOCUMENTS_DIR = \"/srv/papers\"", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/tester"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Own\\\" \\\\Docs\"\n", "/home/tester/My \"Own\" \\Docs"},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/tester"},
        {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"\n", "/second"},
        {"XDG_DOCUMENTS_DIR=\"relative/Docs\"\n", "/home/tester"},
        {"XDG_DOCUMENTS_DIR=\"/unclosed\n", "/home/tester"},
        {"XDG_DOCUMENTS_DIR=/unquoted\n", "/home/tester"},
        {"XDG_DOCUMENTS_DIRS=\"/other\"\n", "/home/tester"},
        {"", "/home/tester"},
    };
    for (const Case& c : cases) {
        writeSettings(scratch_, c.settings);
        EXPECT_EQ(documents(), c.expected) << c.settings;
    }
    // A line too long for the reader is skipped; the lines around it still count.
    writeSettings(scratch_, "XDG_DOCUMENTS_DIR=\"/a" + longLine + "\"\nXDG_DOCUMENTS_DIR=\"/b\"");
    EXPECT_EQ(documents(), "/b");
    // With the order reversed, the long line would win if it were accepted, since later entries
    // override earlier ones. The first order shows instead that reading resumes properly after it.
    writeSettings(scratch_, "XDG_DOCUMENTS_DIR=\"/b\"\nXDG_DOCUMENTS_DIR=\"/a" + longLine + "\"");
    EXPECT_EQ(documents(), "/b");
}

TEST_F(UserFolders, FindsTheSettingsBesideHomeWithoutAnAbsoluteConfigHome) {
    ASSERT_EQ(mkdir((scratch_ + "/.config").c_str(), 0700), 0);
    writeSettings(scratch_ + "/.config", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // HOME now points at the scratch folder, so its .config subfolder is where the settings must
    // be found; an empty, relative or unset XDG_CONFIG_HOME all lead there.
    setenv("HOME", scratch_.c_str(), 1);
    for (const char* config : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", config, 1);
        EXPECT_EQ(documents(), scratch_ + "/Docs") << config;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(documents(), scratch_ + "/Docs");
}

TEST_F(UserFolders, WithoutHomeOnlyAnAbsoluteEntryAnswers) {
    unsetenv("HOME");
    // No settings file exists yet, and without HOME there is no fallback either.
    EXPECT_EQ(documents(), "<none>");
    writeSettings(scratch_, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // An entry that starts with $HOME cannot be expanded while HOME is unset, so it gives no
    // answer.
    EXPECT_EQ(documents(), "<none>");
    writeSettings(scratch_, "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
    EXPECT_EQ(documents(), "/srv/papers");
}

TEST_F(UserFolders, RefusesABufferTooSmallForTheFolder) {
    writeSettings(scratch_, "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
    char buffer[12];
    ASSERT_TRUE(UserDocumentsFolder(buffer, 12));  // 11 bytes and the zero
    EXPECT_STREQ(buffer, "/srv/papers");
    EXPECT_FALSE(UserDocumentsFolder(buffer, 11));
    // The successful call above left the full path in the buffer, so the empty string proves that
    // a refusal clears it and leaves no stale or cut path.
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(UserDocumentsFolder(buffer, 0));
    EXPECT_FALSE(UserDocumentsFolder(nullptr, 12));
}

TEST(PlatformSettings, MachineKeysNeverExistOnPosix) {
    EXPECT_FALSE(MachineSettingsKeyExists("SOFTWARE\\Vendor\\Product\\ENU"));
    EXPECT_FALSE(MachineSettingsKeyExists(nullptr));
}

}  // namespace
}  // namespace rezida::platform
