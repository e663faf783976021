#!/usr/bin/env python3
"""Builds the sample game's content with pelago-content, the way a studio publishes a game:
two versions of the hot-update code (v1 packaged, v2 published), the version-control document
and the application package. Used by scripts/demo.sh, the end-to-end tests and the update
benchmark.

    python3 demo/sample_content.py code WORK --bin build/release/bin --lib build/release/lib
    python3 demo/sample_content.py package WORK --env WORK/server/cdn.env --bin build/release/bin

`code` writes WORK/keys, WORK/code_v1, WORK/code_v2 (encrypted and signed Kodex files) and
publishes both versions into WORK/cdn-files/Kodex (the folder both download lines serve).
`package` needs the server's addresses (the cdn.env file scripts/cdn.sh writes): it writes the
version-control document into WORK/config-files and the package WORK/sample.pkg.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "demo")
APP_ID = "com.pelago.sample"
PACKAGE_VERSION = "1.0.0+1"
OP_GAME_ID = "3091"
OP_ID = "2150"
GAME_ASSEMBLY = "Assembly-CSharp.dll.bytes.dat"


class ContentError(Exception):
    pass


def run_tool(bin_dir, *args):
    tool = os.path.join(bin_dir, "pelago-content")
    result = subprocess.run([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise ContentError(f"pelago-content {' '.join(args)} failed ({result.returncode}):\n{result.stderr}{result.stdout}")
    return result.stdout


def md5_of(path):
    digest = hashlib.md5()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


def stage_code(work, bin_dir, lib_dir, version, extra_files=None, main_scene=None):
    """The plain Kodex files of one game version: its module and its two bundles (and, for tests
    and benchmarks, extra data files), then encrypted and signed into WORK/code_v<version>."""
    stage = os.path.join(work, f"stage_v{version}")
    out = os.path.join(work, f"code_v{version}")
    for folder in (stage, out):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    module = os.path.join(lib_dir, f"demo_game_v{version}.so")
    if not os.path.isfile(module):
        raise ContentError(f"no sample module {module}: build the target demo_game_v{version} first")
    shutil.copyfile(module, os.path.join(stage, GAME_ASSEMBLY))

    main_folder = os.path.join(DEMO, "content", "main")
    if main_scene is not None:
        main_folder = os.path.join(work, f"main_v{version}")
        shutil.rmtree(main_folder, ignore_errors=True)
        os.makedirs(os.path.join(main_folder, "scenes"))
        with open(os.path.join(main_folder, "scenes", "Main.json"), "w", encoding="utf-8") as stream:
            json.dump(main_scene, stream, ensure_ascii=False, indent=2)
    run_tool(bin_dir, "bundle", "--out", os.path.join(stage, "main.dat"), "--scene", "scenes/Main.json", main_folder)
    run_tool(bin_dir, "bundle", "--out", os.path.join(stage, "prefabs.dat"), os.path.join(DEMO, "content", "prefabs"))

    inputs = sorted(os.path.join(stage, name) for name in os.listdir(stage))
    run_tool(bin_dir, "pack-code", "--signing-key", os.path.join(work, "keys", "signing.key"), *inputs, "--out", out)
    for name, data in (extra_files or {}).items():
        path = os.path.join(out, name.lower())
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as stream:
            stream.write(data)
    return out


def make_keys(work, bin_dir):
    keys = os.path.join(work, "keys")
    if not os.path.isfile(os.path.join(keys, "signing.key")):
        os.makedirs(keys, exist_ok=True)
        run_tool(bin_dir, "keygen", "--out-private", os.path.join(keys, "signing.key"),
                 "--out-public", os.path.join(keys, "signing.pub"))
    with open(os.path.join(keys, "signing.pub"), encoding="utf-8") as stream:
        return stream.read().strip()


def publish(work, bin_dir, version, code_folder):
    cdn = os.path.join(work, "cdn-files")
    os.makedirs(cdn, exist_ok=True)
    run_tool(bin_dir, "publish", "--kind", "Kodex", "--version", str(version), "--source", code_folder, "--cdn", cdn)
    return os.path.join(cdn, "Kodex", f"version_{version}", "ResourceManifest_hash.txt")


def code(work, bin_dir, lib_dir, extra_v2=None, main_scene=None):
    """Both versions encrypted, signed and published."""
    make_keys(work, bin_dir)
    v1 = stage_code(work, bin_dir, lib_dir, 1, main_scene=main_scene)
    v2 = stage_code(work, bin_dir, lib_dir, 2, extra_files=extra_v2, main_scene=main_scene)
    publish(work, bin_dir, 1, v1)
    publish(work, bin_dir, 2, v2)


def read_env(path):
    values = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            key, _, value = line.strip().partition("=")
            if key:
                values[key] = value
    return values


def write_config(work, bin_dir, cs_version, lines, config_root=None, game_version=PACKAGE_VERSION):
    """The version-control document the client asks for; cs_md5 is the digest of that version's
    manifest, so a republished version is noticed."""
    config_root = config_root or os.path.join(work, "config-files")
    manifest = os.path.join(work, "cdn-files", "Kodex", f"version_{cs_version}", "ResourceManifest_hash.txt")
    args = ["config", "--root", config_root, "--opgameid", OP_GAME_ID, "--opid", OP_ID,
            "--version", game_version.split("+")[0], "--cs-version", str(cs_version), "--cs-md5", md5_of(manifest)]
    for line in lines:
        args += ["--line", line]
    run_tool(bin_dir, *args)
    return config_root


def package(work, bin_dir, env, lines=None, config_version=2, out=None, game_version=PACKAGE_VERSION):
    """The application package of v1, pointing at the server of `env`; `game_version` is the
    packaged game version with its build number (a newer build replaces an installation)."""
    public_key = make_keys(work, bin_dir)
    lines = lines or [env["LINE1"], env["LINE2"]]
    write_config(work, bin_dir, config_version, lines, game_version=game_version)

    assets = os.path.join(work, "package-assets")
    shutil.rmtree(assets, ignore_errors=True)
    shutil.copytree(os.path.join(DEMO, "package", "assets"), assets)
    shutil.copyfile(os.path.join(work, "cdn-files", "Kodex", "version_1", "ResourceManifest_hash.txt"),
                    os.path.join(assets, "KodexManifest.txt"))
    shutil.copytree(os.path.join(work, "code_v1"), os.path.join(assets, "Kodex"))
    with open(os.path.join(assets, "game_ver.txt"), "w", encoding="utf-8") as stream:
        stream.write(game_version + "\n")

    settings = {
        "versionUrl": env["CONFIG_HOST"],
        "versionUrlOtherRegions": env["CONFIG_HOST"],
        "serverCdn": lines[0],
        "serverCdn2": lines[-1],
        "codeSigningPublicKey": public_key,
    }
    settings_file = os.path.join(work, "build-settings.json")
    with open(settings_file, "w", encoding="utf-8") as stream:
        json.dump(settings, stream, indent=2)
    out = out or os.path.join(work, "sample.pkg")
    run_tool(bin_dir, "package", "--out", out, "--app-id", APP_ID, "--version", game_version,
             "--build-settings", settings_file, "--assets", assets, "--scenes", os.path.join(DEMO, "package", "scenes"),
             *(["--resources", resources] if os.path.isdir(resources := os.path.join(DEMO, "package", "resources")) else []))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("step", choices=["code", "package"])
    parser.add_argument("work")
    parser.add_argument("--bin", required=True, help="folder of pelago-content")
    parser.add_argument("--lib", help="folder of the sample modules (code)")
    parser.add_argument("--env", help="cdn.env of the running server (package)")
    args = parser.parse_args()
    try:
        os.makedirs(args.work, exist_ok=True)
        if args.step == "code":
            if not args.lib:
                parser.error("code needs --lib")
            code(args.work, args.bin, args.lib)
        else:
            if not args.env:
                parser.error("package needs --env")
            print(package(args.work, args.bin, read_env(args.env)))
    except ContentError as error:
        print(f"sample_content: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
