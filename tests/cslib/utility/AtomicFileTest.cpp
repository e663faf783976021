/*
 * Checks that AtomicFile puts new content in place through a temporary file beside the target, or
 * fails with a reason and leaves the old content alone. Tests work in their own temporary
 * directory and mainly look at the target's text, the reason string and the number of entries left
 * in the folder. Replace and Write do the whole job in one call; WriteBeside and MoveIntoPlace are
 * the same job in two steps. Options select the naming of the temporary file, the mode, whether an
 * existing target may be replaced and whether missing folders are created.
 */
#include "cslib/utility/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "tests/support/TestEnvironment.h"

using CSLib::Utility::AtomicFile;

namespace {

// A file that cannot be opened reads as empty text without an error, so comparing with non-empty
// text also proves that the file exists.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The iterator skips just "." and "..", so hidden temporary files are counted too. Subfolders
// count as one entry and are not entered.
std::size_t EntryCount(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(AtomicFileTest, ReplacesTheContentWithTheModeAndLeavesNoTemporaryFile)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "deep" / "AppConfig.txt";
    std::string whyNot;
    // The folder "deep" does not exist yet, so this call also has to create it.
    ASSERT_TRUE(AtomicFile::Replace(target.string(), "first", whyNot)) << whyNot;
    ASSERT_TRUE(AtomicFile::Replace(target.string(), "second", whyNot, 0600)) << whyNot;
    EXPECT_EQ(ReadText(target), "second");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(EntryCount(target.parent_path()), 1u);
}

TEST(AtomicFileTest, TheTemporaryFileOfAKilledWriterIsTakenOverByTheNextReplace)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "settings.json";
    // The unnamed stream closes at the end of this statement, before Replace runs. Its text is
    // longer than "new", so a temporary file reused without truncation would show a leftover tail.
    std::ofstream(dir.Path() / ".settings.json.tmp") << "half of a longer document that was being written";
    std::string whyNot;
    ASSERT_TRUE(AtomicFile::Replace(target.string(), "new", whyNot)) << whyNot;
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileTest, AFailureKeepsTheOldContentAndSaysWhy)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path blocker = dir.Path() / "file";
    std::ofstream(blocker) << "old";
    std::string whyNot;
    // A folder cannot be created where a file stands.
    EXPECT_FALSE(AtomicFile::Replace((blocker / "child.txt").string(), "new", whyNot));
    EXPECT_NE(whyNot, "");
    EXPECT_EQ(ReadText(blocker), "old");
    // A folder cannot be renamed over by a file.
    std::filesystem::create_directory(dir.Path() / "folder");
    // Cleared so that the check below cannot pass on the reason left by the first failure.
    whyNot.clear();
    EXPECT_FALSE(AtomicFile::Replace((dir.Path() / "folder").string(), "new", whyNot));
    EXPECT_NE(whyNot, "");
    // The two entries are "file" and "folder".
    EXPECT_EQ(EntryCount(dir.Path()), 2u) << "no temporary file is left behind";
}

// The mode and createFolders keep their defaults; callers set them on the result when they need
// to.
AtomicFile::Options With(AtomicFile::Temporary temporary, bool replaceExisting = true)
{
    AtomicFile::Options options;
    options.temporary = temporary;
    options.replaceExisting = replaceExisting;
    return options;
}

TEST(AtomicFileTest, WithoutReplaceANewFileIsWrittenAndAnExistingOneStaysAsItWas)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "sign.pem";
    std::string whyNot;
    for (const AtomicFile::Temporary temporary :
         {AtomicFile::Temporary::Hidden, AtomicFile::Temporary::Suffixed, AtomicFile::Temporary::Unique}) {
        // The previous round left the target in place, and the first write needs it absent.
        // Removing a file that is not there, as in the first round, is no error.
        std::filesystem::remove(target);
        AtomicFile::Options once = With(temporary, false);
        once.mode = 0600;
        ASSERT_TRUE(AtomicFile::Write(target.string(), "first", whyNot, once)) << whyNot;
        // The refusal has to leave three things untouched: the content, the mode and the folder,
        // where no temporary file may remain.
        EXPECT_FALSE(AtomicFile::Write(target.string(), "second", whyNot, once));
        EXPECT_EQ(whyNot, target.string() + " exists");
        EXPECT_EQ(ReadText(target), "first");
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(EntryCount(dir.Path()), 1u) << "no temporary file is left behind";
    }
}

TEST(AtomicFileTest, ASuffixedTemporaryFileIsThePathWithTmpAndIsTakenOverToo)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "manifest.txt";
    std::ofstream(target.string() + ".tmp") << "half of a longer manifest";
    std::string whyNot;
    ASSERT_TRUE(AtomicFile::Write(target.string(), "new", whyNot, With(AtomicFile::Temporary::Suffixed))) << whyNot;
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
    // A folder in the way of that name: the write fails and the old content stays.
    std::filesystem::create_directory(target.string() + ".tmp");
    // The earlier write renamed its temporary file away, which is why a folder could be created
    // under that name.
    EXPECT_FALSE(AtomicFile::Write(target.string(), "newer", whyNot, With(AtomicFile::Temporary::Suffixed)));
    EXPECT_NE(whyNot, "");
    EXPECT_EQ(ReadText(target), "new");
}

TEST(AtomicFileTest, AMissingFolderIsAnErrorWhenFoldersAreNotToBeCreated)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    AtomicFile::Options options;
    options.createFolders = false;
    std::string whyNot;
    EXPECT_FALSE(AtomicFile::Write((dir.Path() / "missing" / "m.txt").string(), "new", whyNot, options));
    EXPECT_NE(whyNot, "");
    // The failed write must not have created the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

TEST(AtomicFileTest, UniqueTemporaryNamesHaveOneLengthAndServeATargetNamedNearTheLimit)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::string shortName = AtomicFile::UniqueSibling((dir.Path() / "a").string(), "tmp");
    const std::string longName = AtomicFile::UniqueSibling((dir.Path() / std::string(200, 'b')).string(), "tmp");
    // The length does not depend on the target's name: one letter and 200 letters give equally
    // long results.
    EXPECT_EQ(shortName.size(), longName.size());
    // Two calls for the same target must give different names.
    EXPECT_NE(AtomicFile::UniqueSibling((dir.Path() / "a").string(), "tmp"), shortName);
    // The name stays in the target's own folder, since a rename cannot cross file systems.
    EXPECT_EQ(std::filesystem::path(shortName).parent_path(), dir.Path());

    // 252 characters: "." + name + ".tmp" would be over the usual limit of 255.
    const std::filesystem::path target = dir.Path() / std::string(252, 'c');
    std::string whyNot;
    // The hidden form would need 1 + 252 + 4 = 257 characters. The unique form does not contain
    // the target's name, so it fits.
    ASSERT_TRUE(AtomicFile::Write(target.string(), "long", whyNot, With(AtomicFile::Temporary::Unique))) << whyNot;
    EXPECT_EQ(ReadText(target), "long");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileTest, TheHalvesWriteBesideAndMoveIntoPlaceOnlyWhenAsked)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "code.bytes";
    std::ofstream(target) << "old";
    std::string whyNot;
    // Returns the path of the finished temporary file, or no value on failure with the reason in
    // whyNot.
    const std::optional<std::string> temporary =
        AtomicFile::WriteBeside(target.string(), "new", whyNot, With(AtomicFile::Temporary::Unique));
    ASSERT_TRUE(temporary) << whyNot;
    // Until MoveIntoPlace runs, both files exist and readers of the target still see the old text.
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(ReadText(*temporary), "new");
    ASSERT_TRUE(AtomicFile::MoveIntoPlace(*temporary, target.string(), whyNot)) << whyNot;
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

}  // namespace
