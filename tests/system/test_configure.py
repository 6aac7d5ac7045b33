"""Configuring a fresh tree twice, as the run command does on its first and
second run, gives the same compile lines: a second run that changed them
rebuilt every file whose flags moved (all of browser/ and app/)."""
import json
import os
import shutil
import subprocess
import tempfile

from conftest import SOURCE_DIR, scaled

# The run command's own options (scripts/run-box.sh).
RUN_OPTIONS = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQJN_TESTS=OFF", "-DQJN_BENCH=OFF"]


def configure(tree):
    subprocess.run(
        ["cmake", "-S", str(SOURCE_DIR), "-B", tree, "-G", "Ninja", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"] + RUN_OPTIONS,
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=scaled(300))
    with open(os.path.join(tree, "compile_commands.json")) as f:
        return {entry["file"]: entry["command"] for entry in json.load(f)}


def test_a_second_configure_gives_the_same_compile_lines():
    tree = tempfile.mkdtemp(prefix="qjn-configure-")
    try:
        first = configure(tree)
        second = configure(tree)
    finally:
        shutil.rmtree(tree, ignore_errors=True)
    script_files = [f for f in first if "/browser/script/" in f]
    assert script_files, "no browser script sources configured"
    # SpiderMonkey's include folder reaches the files that need it...
    assert all("mozjs-102" in first[f] for f in script_files)
    # ...and every compile line is the same the second time.
    changed = sorted(f for f in first if first[f] != second.get(f))
    assert not changed, "%d compile lines changed, e.g. %s:\n%s\n%s" % (
        len(changed), changed[0], first[changed[0]], second.get(changed[0]))
    assert first.keys() == second.keys()
