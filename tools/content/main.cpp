// pelago-content: publishes content for the launcher and builds application packages. Options
// are parsed here; every step is a function of the pelago_content library.
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "launcher/crypto/AESHelper.h"
#include "tools/content/BundleBuilder.h"
#include "tools/content/CodePacker.h"
#include "tools/content/ConfigWriter.h"
#include "tools/content/KeyFiles.h"
#include "tools/content/PackageBuilder.h"
#include "tools/content/Publisher.h"
#include "tools/content/ToolLog.h"

namespace {

using namespace PelagoContent;

// Turns the outcome of a step into the exit code: 1 with the reason on standard error, or 0 with
// `done` on standard output. Callers build `done` before the outcome is looked at, so after a
// failure it is simply dropped.
int Report(const Result& result, const std::string& done)
{
    if (!result.Ok()) {
        std::cerr << "pelago-content: error: " << result.error << "\n";
        return 1;
    }
    std::cout << done << "\n";
    return 0;
}

// On a terminal the line is redrawn in place; piped, a line per tenth of each stage.
std::function<void(std::string_view, std::size_t, std::size_t)> ProgressPrinter()
{
    // Progress is written to standard error, so that is the stream to test, even when standard
    // output is redirected.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    // lastTenth lives inside the closure and changes from call to call, hence mutable.
    return [terminal, lastTenth = std::size_t{0}](std::string_view stage, std::size_t done, std::size_t total) mutable {
        // Short stages print nothing, and a total of 0 never reaches the division below.
        if (total < 100) {
            return;
        }
        // With a total of 250, done 24 gives 240 / 250 = 0 and done 25 gives 1, so piped output
        // that is told of each file has its first line at 25 and its last at 250.
        const std::size_t tenth = done * 10 / total;
        if (terminal) {
            // The carriage return goes back to overwrite the line; the newline comes only with the
            // last file, so that later output starts on a fresh line. The flush makes a line
            // without a newline show at once.
            std::cerr << "\rpublishing: " << stage << " " << done << "/" << total << " files"
                      << (done == total ? "\n" : "") << std::flush;
        } else if (tenth != lastTenth || done == total) {
            std::cerr << "publishing: " << stage << " " << done << "/" << total << " files\n";
        }
        // Back to 0 for the next stage, which uses the same closure. A 10 left over from this one
        // would differ from the new stage's 0 and print a line at its very first file.
        lastTenth = done == total ? 0 : tenth;
    };
}

// CLI11 alone would answer "A subcommand is required" to a misspelt one.
std::optional<int> RefuseUnknownSubcommand(const CLI::App& app, int argc, char** argv)
{
    std::string names;
    // The filter that accepts everything is needed: without an argument get_subcommands returns
    // the ones already parsed, and nothing has been parsed yet.
    for (const CLI::App* each : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + each->get_name();
    }
    if (argc < 2) {
        std::cerr << "pelago-content: error: a subcommand is required: " << names << " (--help tells more)\n";
        return static_cast<int>(CLI::ExitCodes::RequiredError);
    }
    const std::string first = argv[1];
    // Options such as --help are left to CLI11; nullopt means that parsing may go on.
    if (first.starts_with('-')) {
        return std::nullopt;
    }
    // Only the first argument is tested. What follows a known subcommand is the parser's business.
    for (const CLI::App* each : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (each->get_name() == first) {
            return std::nullopt;
        }
    }
    std::cerr << "pelago-content: error: unknown subcommand \"" << first << "\"; the subcommands are " << names << "\n";
    // CLI11's own code, so that a script sees the same number as for a surplus argument that the
    // parser finds itself.
    return static_cast<int>(CLI::ExitCodes::ExtrasError);
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes first, so that whatever the steps below log already goes to standard error.
    InstallToolLog();
    CLI::App app{"pelago-content: publishes the launcher's content and builds application packages", "pelago-content"};
    // Exactly one subcommand, which is what lets the end of main treat package as the case left
    // over.
    app.require_subcommand(1);

    // The parser keeps references to the variables given to add_option and add_flag and writes
    // into them later. They must therefore outlive the parse, which is why the options of every
    // subcommand are declared here in main and not in inner blocks.
    std::string privateKey, publicKey;
    bool force = false;
    CLI::App* keygen = app.add_subcommand("keygen", "Make an Ed25519 key pair for signing hot-update code");
    keygen->add_option("--out-private", privateKey, "Private key file (PEM, created 0600)")->required();
    keygen->add_option("--out-public", publicKey, "Public key text file (the codeSigningPublicKey build setting)")
        ->required();
    keygen->add_flag("--force", force, "Replace existing key files");

    // The cipher texts start out with the AESHelper defaults. This has to happen before
    // capture_default_str below, which copies the present value into the help text.
    PackCodeOptions pack{std::string(AESHelper::DefaultKey()), std::string(AESHelper::DefaultIv()), {}, {}, {}};
    CLI::App* packCode = app.add_subcommand("pack-code", "Encrypt and sign hot-update files");
    packCode->add_option("--key-text", pack.keyText, "Cipher key text (the PublicKey build setting)")
        ->capture_default_str();
    packCode->add_option("--iv-text", pack.ivText, "Cipher IV text (the Iv build setting)")->capture_default_str();
    packCode->add_option("--signing-key", pack.signingKeyFile, "Private key file made by keygen")->required();
    packCode
        ->add_option("--out", pack.outDir,
                     "Folder that receives <lower-case name> and <lower-case name>.sig (not the folder of an input)")
        ->required();
    // A name without dashes makes a positional argument, as DIR does for bundle.
    packCode->add_option("INPUT", pack.inputs, "Files to pack")->required();

    BundleOptions bundle;
    CLI::App* bundleCommand = app.add_subcommand("bundle", "Build an asset bundle from a folder");
    bundleCommand->add_option("--out", bundle.out, "Bundle file, e.g. main.dat (outside DIR)")->required();
    bundleCommand->add_option("--scene", bundle.scenes,
                              "Scene path in the folder; the first is the main scene (default: every scene document)");
    bundleCommand->add_option("--name", bundle.name, "Bundle name (default: the file name without extension)");
    bundleCommand->add_option("DIR", bundle.folder, "Folder of scenes, templates, texts and sprites")->required();

    PublishOptions publish;
    // Kept apart from publish.baseVersion, which is assigned after the parse and only if this text
    // is not empty. The texts extra, resources and scenes below work the same way.
    std::string baseVersion;
    CLI::App* publishCommand = app.add_subcommand("publish", "Publish a version of a content kind into a CDN folder");
    publishCommand->add_option("--kind", publish.kind, "Content kind folder, e.g. Kodex")->required();
    publishCommand->add_option("--version", publish.version, "Version published, a whole number (folder version_<V>)")
        ->required();
    publishCommand->add_option("--source", publish.source, "Folder holding every file of this version")->required();
    publishCommand->add_option("--cdn", publish.cdn, "CDN root folder (not inside --source)")->required();
    publishCommand->add_option("--base-version", baseVersion,
                               "Version to compare with (default: the highest one below)");
    publishCommand->add_flag(
        "--force", publish.force,
        "Replace an existing version folder of other content, or publish below the highest version");

    ConfigOptions config;
    std::string extra;
    std::vector<std::string> fields;
    CLI::App* configCommand = app.add_subcommand("config", "Write the version-control document at its address");
    configCommand->add_option("--root", config.root, "Root folder of the version-control endpoint")->required();
    configCommand->add_option("--opgameid", config.opGameId, "Operator game id")->required();
    configCommand->add_option("--opid", config.opId, "Operator id")->required();
    configCommand->add_option("--version", config.version, "Game version X.Y.Z")->required();
    configCommand->add_option("--suffix", config.suffix, "Configuration suffix (config<S>.json)");
    configCommand
        ->add_option("--cs-version", config.csVersion,
                     "Version of the hot-update code (its version folder), a whole number")
        ->required();
    configCommand
        ->add_option("--cs-md5", config.csMd5, "MD5 of that version's ResourceManifest_hash.txt (32 hex digits)")
        ->required();
    // expected(1, 2) bounds the number of values, so the parser itself turns down a third line.
    configCommand->add_option("--line", config.lines, "Download-line root (host and path); give one or two")
        ->required()
        ->expected(1, 2);
    configCommand->add_option("--extra", extra, "The \"Extra\" JSON object");
    // Gathered here as raw text; the parser does not look for the '=', which is checked after the
    // parse.
    configCommand->add_option("--field", fields, "Another text key: KEY=VALUE (e.g. GetServerListUrl=https://...)");
    configCommand->add_flag("--review-mode", config.reviewMode, "Set IsReviewMode");
    configCommand->add_flag("--crypto", config.crypto, "Set IsCrypto");

    PackageOptions package;
    std::string resources, scenes;
    CLI::App* packageCommand = app.add_subcommand("package", "Build an application package");
    packageCommand->add_option("--out", package.out, "Package file (outside the folders it packs)")->required();
    packageCommand->add_option("--app-id", package.appId, "Application identifier")->required();
    packageCommand->add_option("--version", package.version, "Version text, e.g. 1.0.0+1")->required();
    // type_name only changes what the help shows. Whether the text is JSON or a file name is not
    // decided here.
    packageCommand
        ->add_option("--build-settings", package.buildSettings,
                     "Build settings: a JSON object inline (text starting with '{') or a file holding one")
        ->required()
        ->type_name("FILE|JSON");
    packageCommand
        ->add_option("--assets", package.assets,
                     "Content root folder (assets/): AppConfig.txt, op_game_id.txt, op_id.txt, game_ver.txt, ...")
        ->required();
    packageCommand->add_option("--resources", resources, "Built-in resources folder (resources/)");
    packageCommand->add_option("--scenes", scenes, "Scene folder with start.json (scenes/)");

    // Has to follow the last add_subcommand, since it reads the known names from app, and to
    // precede the parse, whose own message would otherwise come first.
    if (const std::optional<int> refused = RefuseUnknownSubcommand(app, argc, argv)) {
        return *refused;
    }
    // The macro returns from main by itself on a parse error and also for --help. Past this point
    // the required options of the chosen subcommand have been given.
    CLI11_PARSE(app, argc, argv);

    if (keygen->parsed()) {
        return Report(WriteKeyFiles(privateKey, publicKey, force), "wrote " + privateKey + " and " + publicKey);
    }
    if (packCode->parsed()) {
        std::vector<std::string> written;
        // The step runs in a statement of its own because the text below reads what it fills in;
        // as two arguments of one call their order would be unspecified. The same goes for bundle,
        // publish and config.
        Result result = PackCode(pack, &written);
        // Each input gives two files, the packed one and its .sig, so 6 written paths are reported
        // as 3 files.
        return Report(result, "packed " + std::to_string(written.size() / 2) + " file(s) into " + pack.outDir.string());
    }
    if (bundleCommand->parsed()) {
        BundleContents contents;
        Result result = BuildBundle(bundle, &contents);
        return Report(result, "wrote " + bundle.out.string() + ": " + std::to_string(contents.scenes.size()) +
                                  " scene(s), " + std::to_string(contents.assets.size()) + " asset(s)");
    }
    if (publishCommand->parsed()) {
        // An empty --base-version counts as not given.
        if (!baseVersion.empty()) {
            publish.baseVersion = baseVersion;
        }
        publish.progress = ProgressPrinter();
        PublishReport report;
        Result result = Publish(publish, &report);
        // Told whether or not the publish succeeded, since these folders are gone either way.
        for (const std::filesystem::path& leftover : report.leftovers) {
            std::cerr << "pelago-content: removed " << leftover.string()
                      << ", left by a publish that ended before it finished\n";
        }
        // Used for the messages only. The "version_" here repeats VersionFolders::kPrefix, and the
        // two must change together.
        const std::string folder = (publish.cdn / publish.kind / ("version_" + publish.version)).string();
        // A failure skips this branch and reaches the return below, where Report prints the reason
        // in place of the counts.
        if (result.Ok() && report.alreadyPublished) {
            return Report(result, folder + " already holds this content; nothing to do");
        }
        return Report(result, "published " + folder + ": " + std::to_string(report.copied.size()) + " changed, " +
                                  std::to_string(report.unchanged) + " unchanged, " +
                                  std::to_string(report.removed.size()) + " removed, base " +
                                  report.baseVersion.value_or("none"));
    }
    if (configCommand->parsed()) {
        if (!extra.empty()) {
            config.extraJson = extra;
        }
        for (const std::string& field : fields) {
            // The split is at the first '=', so a value may contain more of them: A=b=c gives the
            // key A and the value b=c, and A= gives an empty value.
            const std::size_t equals = field.find('=');
            if (equals == std::string::npos || equals == 0) {
                // Returns before WriteConfigDocument is called, so one malformed field keeps the
                // whole document from being written.
                return Report(Result::Fail("--field \"" + field + "\" must be KEY=VALUE"), "");
            }
            config.fields[field.substr(0, equals)] = field.substr(equals + 1);
        }
        std::filesystem::path written;
        Result result = WriteConfigDocument(config, &written);
        return Report(result, "wrote " + written.string());
    }
    // No test for package is needed: exactly one subcommand was parsed, and the branches of the
    // others have all returned.
    if (!resources.empty()) {
        package.resources = resources;
    }
    if (!scenes.empty()) {
        package.scenes = scenes;
    }
    return Report(BuildPackage(package), "wrote " + package.out.string());
}
