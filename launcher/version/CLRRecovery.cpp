/*
 * Repairs local state after a failed read, a failed load or an interrupted download. Each method
 * works on its own and reports file-system failures in the log instead of throwing, so start-up
 * can go on. Forgetting files touches three places in turn: the file on disk, its manifest entry,
 * and the recorded assembly version.
 */
#include "launcher/version/CLRRecovery.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRLog.h"
#include "launcher/download/CLRDownloadHandlerFile.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/version/CLRConfig.h"

namespace fs = std::filesystem;
using Engine::ConsoleLog;

bool CLRRecovery::SetAside(const std::string& path, std::string_view what)
{
    const std::string aside = path + std::string(kSetAsideSuffix);
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
        CLRLog::Error(clrLogType::AA_Other, "热更新> 无法读取的{0} {1} 未能移开: {2}，按全新安装处理",
                      {std::string(what), path, error.message()});
        return false;
    }
    CLRLog::Error(clrLogType::AA_Other, "热更新> {0} {1} 无法读取，已移至 {2}，按全新安装处理",
                  {std::string(what), path, aside});
    return true;
}

void CLRRecovery::ForgetHotUpdateFiles(std::span<const std::string> lowerNames, std::string_view reason)
{
    const std::string& p = Engine::Application::PersistentDataPath();
    const std::string& manifestPath = CLRConsts::PersistKodexManifestPath();
    CLRManifestRead manifest = CLRManifest::ParseManifest(manifestPath);
    bool manifestChanged = false;
    for (const std::string& name : lowerNames) {
        // The name becomes part of a path to delete, so an unsafe one is skipped before it reaches
        // disk or manifest.
        if (!CLRManifest::IsSafeName(name)) {
            continue;
        }
        ConsoleLog::Error("热更新> {0} 加载失败（{1}），从P和本地清单移除，重试时重新下载", name, reason);
        if (!p.empty()) {
            std::error_code error;
            const fs::path file = fs::path(p) / "assets" / "Kodex" / name;
            // The status is read without following links, so a link or folder of this name stays;
            // the manifest entry is dropped either way.
            if (fs::is_regular_file(fs::symlink_status(file, error))) {
                fs::remove(file, error);
                if (error) {
                    ConsoleLog::Error("热更新> {0} 未能删除: {1}", file.string(), error.message());
                }
            }
        }
        // Remove runs only on a manifest that parsed, and one successful removal is enough to have
        // it written once after the loop.
        if (manifest.Ok() && manifest.assets.Remove(name)) {
            manifestChanged = true;
        }
    }
    // An unreadable manifest is the downloader's to set aside; the cleared version brings it there.
    if (manifestChanged) {
        (void)CLRManifest::WriteManifest(manifest.assets, manifestPath);
    }
    // With the recorded version equal to the remote one, no later start would compare the manifests.
    CLRAppConfigData& local = CLRConfig::LocalAppConfigData();
    // Only the two assembly fields are emptied; LuaVersion and ABVersion keep their recorded
    // values.
    local.CSVersion.clear();
    local.CSMD5.clear();
    (void)CLRConfig::RefreshLocalAppConfig();
}

int CLRRecovery::RemoveStalePartFiles(const std::string& root)
{
    std::error_code error;
    // A root that is itself a link counts as no directory and gives 0.
    if (root.empty() || !fs::is_directory(fs::symlink_status(root, error))) {
        return 0;
    }
    // Paths are collected first and deleted after the walk, because deleting during it leaves open
    // what the iterator still visits.
    std::vector<fs::path> stale;
    // Iterative, and never into a linked folder: the walk stays inside P.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.filename().string().ends_with(CLRDownloadHandlerFile::PART_SUFFIX) &&
            fs::is_regular_file(it->symlink_status(error))) {
            stale.push_back(path);
        }
    }
    int removed = 0;
    for (const fs::path& path : stale) {
        // A file already gone gives false without an error, so it is neither counted nor logged.
        if (fs::remove(path, error)) {
            ++removed;
        } else if (error) {
            ConsoleLog::Error("热更新> 残留的下载文件 {0} 未能删除: {1}", path.string(), error.message());
        }
    }
    if (removed > 0) {
        ConsoleLog::Info("热更新> 已删除上次中断留下的下载文件 {0} 个", removed);
    }
    return removed;
}
