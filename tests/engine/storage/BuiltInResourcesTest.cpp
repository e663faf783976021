/*
 * Checks lookup of built-in resources, which are package entries under resources/ addressed by
 * their name without the last extension. Each test packs a few entries in memory, opens them as a
 * package and asks for texts, sprites, raw bytes or lists of names. Sprites take their size from
 * the PNG header, so made-up headers stand in for whole images.
 */
#include "engine/storage/BuiltInResources.h"

#include <gtest/gtest.h>

#include "engine/storage/ApplicationPackage.h"
#include "tests/support/PngHeader.h"
#include "tests/support/ZipWriter.h"

using Engine::BuiltInResources;
using Engine::Sprite;

namespace {

using TestSupport::PngHeader;

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Puts a minimal descriptor in front of the given entries, because a package without an identifier
// and a version does not open.
std::shared_ptr<Engine::ApplicationPackage> Package(const TestSupport::ZipEntries& resources)
{
    TestSupport::ZipEntries entries = {{"app.json", R"({"applicationId": "a", "version": "1"})"}};
    entries.insert(entries.end(), resources.begin(), resources.end());
    auto package = std::make_shared<Engine::ApplicationPackage>();
    EXPECT_TRUE(package->OpenMemory(TestSupport::ZipBytes(entries))) << package->ErrorText();
    return package;
}

}  // namespace

TEST(BuiltInResourcesTest, TextAssetsByNameWithoutExtension)
{
    // The names try the extension rule: op_id.TXT is found despite its capitals, archive.tar.gz
    // loses only ".gz", and .keep stays whole because its dot starts the name.
    const BuiltInResources resources(Package({{"resources/tips.txt", "tip one\ntip two"},
                                              {"resources/op_id.TXT", ""},
                                              {"resources/config/boot.json", "{}"},
                                              {"resources/logo_CN.png", PngHeader(4, 2)},
                                              {"resources/.keep", "x"},
                                              {"resources/archive.tar.gz", "z"},
                                              {"assets/game_region.txt", "TW"}}));
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"tips", "tip one\ntip two"}, {"op_id", ""},                  // exists, and is empty: not the same as absent
        {"config/boot", "{}"},        {"logo_CN", std::nullopt},      // a sprite, not a text
        {"tips.txt", std::nullopt},   {"game_region", std::nullopt},  // the content root is not a resource folder
        {"missing", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Engine::TextAsset> asset = resources.LoadText(c.name);
        // Presence is compared first and ends the test on a mismatch, so the expected text is only
        // dereferenced when there is one.
        ASSERT_EQ(asset.has_value(), c.text.has_value()) << c.name;
        if (asset) {
            EXPECT_EQ(asset->Text(), *c.text) << c.name;
            EXPECT_EQ(asset->Name(), c.name);
        }
    }
    // Without a filter the sorted list holds every kind of resource, but nothing from assets/.
    EXPECT_EQ(resources.Names(),
              (std::vector<std::string>{".keep", "archive.tar", "config/boot", "logo_CN", "op_id", "tips"}));
    EXPECT_EQ(resources.Names(BuiltInResources::kTextExtensions),
              (std::vector<std::string>{"config/boot", "op_id", "tips"}));
    EXPECT_EQ(resources.FindEntry("archive.tar", {".GZ"}), "resources/archive.tar.gz");
    EXPECT_EQ(resources.LoadBytes(".keep", {}), Bytes("x"));
}

TEST(BuiltInResourcesTest, SpritesKnowTheirPixelSize)
{
    // logo_CN exists as image and as text; the loader that is called decides which entry is meant.
    const BuiltInResources resources(Package({{"resources/logo_CN.png", PngHeader(320, 96)},
                                              {"resources/logo_TW.png", "not an image"},
                                              {"resources/logo_CN.txt", "same name, other kind"}}));
    const std::optional<Sprite> logo = resources.LoadSprite("logo_CN");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->Name(), "logo_CN");
    EXPECT_EQ(logo->Width(), 320u);
    EXPECT_EQ(logo->Height(), 96u);
    EXPECT_EQ(logo->Bytes(), Bytes(PngHeader(320, 96)));
    EXPECT_EQ(resources.LoadText("logo_CN")->Text(), "same name, other kind");

    EXPECT_FALSE(resources.LoadSprite("logo_TW"));  // logged, absent, no crash
    EXPECT_FALSE(resources.LoadSprite("missing"));
}

TEST(BuiltInResourcesTest, PngHeadersAreChecked)
{
    std::string wrongChunk = PngHeader(1, 1);
    // A PNG starts with an 8-byte signature and a 4-byte chunk length, so byte 12 is the first
    // letter of the chunk type. The signature stays intact and only the later check can fail.
    wrongChunk[12] = 'X';
    struct Case {
        std::string bytes;
        const char* error;
    };
    // Cutting at 20 bytes keeps the width but loses the height, which fills bytes 20 to 23. The
    // GIF text is padded to 46 bytes so that its length can't be the reason for refusal. "0x5"
    // means width 0 by height 5, and 0x80000000 is one more than PNG allows.
    const Case cases[] = {
        {"", "not a PNG image"},
        {PngHeader(1, 1).substr(0, 20), "not a PNG image"},
        {"GIF89a" + std::string(40, '\0'), "not a PNG image"},
        {wrongChunk, "no PNG image header"},
        {PngHeader(0, 5), "invalid size 0x5"},
        {PngHeader(5, 0x80000000u), "invalid size"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Sprite::FromPng("s", Bytes(c.bytes), &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(Sprite::FromPng("s", Bytes(PngHeader(1, 1)))->Width(), 1u);
    EXPECT_TRUE(Sprite().Bytes().empty());
}

TEST(BuiltInResourcesTest, WithoutAPackageNothingIsFound)
{
    // A default-constructed BuiltInResources falls back on the current package, so one left by
    // another test has to be cleared first.
    Engine::ApplicationPackage::SetCurrent(nullptr);
    const BuiltInResources resources;
    EXPECT_FALSE(resources.LoadText("tips"));
    EXPECT_TRUE(resources.Names().empty());
}
