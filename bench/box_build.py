"""What the memory benches share: the build whose box they run (an optimised
one: a sanitized box's memory is the sanitizers' as much as its own), and
the system tests' fixtures, which make the box, its settings and its
memory cgroup."""
import argparse
import os
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent


def add_build_argument(parser: argparse.ArgumentParser):
    parser.add_argument("--build", type=Path, default=SOURCE / "build-rel",
                        help="build folder holding qjnbox and tools/ (default build-rel)")


def use_build(build: Path):
    """Runs the system tests' fixtures on `build`'s box, as root (a memory
    cgroup is made as root); exits with the reason when either is missing.
    The fixtures' folder joins the import path."""
    if not (build / "qjnbox").exists():
        sys.exit(f"no {build / 'qjnbox'}: build the qjnbox, sendkey and fbshot targets first")
    if os.geteuid() != 0:
        sys.exit("a memory cgroup is made as root")
    os.environ["QJN_BUILD_DIR"] = str(build.resolve())
    sys.path.insert(0, str(SOURCE / "tests" / "system"))
