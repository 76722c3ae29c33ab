#!/usr/bin/env bash
# Installs the Python module as a user does, into a new virtual environment
# that sees Debian's numpy and pytest, offline, and runs its tests there.
#   run_in_venv.sh LIBRARY TOOLS_FOLDER
# LIBRARY is the built libscorevue.so.1, TOOLS_FOLDER the built tools'. Exits
# 77 (a skip for CTest) when Debian's python3-venv, numpy, pytest or
# setuptools are missing.
set -euo pipefail
library=$1
tools=$2
here=$(cd "$(dirname "$0")" && pwd)
package=$(dirname "$here")
source=$(dirname "$package")
python=/usr/bin/python3

if [ ! -x "$python" ]; then
  echo "skipped: $python is missing (Debian's python3)"
  exit 77
fi
for module in venv ensurepip numpy pytest setuptools; do
  if ! "$python" -c "import $module" 2>/dev/null; then
    echo "skipped: $python has no $module (Debian's python3-venv, python3-numpy, python3-pytest, python3-setuptools)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the package, so that the build leaves nothing in the source tree.
mkdir "$work/python"
(cd "$package" && tar --exclude=__pycache__ --exclude='*.egg-info' --exclude=build -cf - .) | tar -C "$work/python" -xf -
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --disable-pip-version-check --no-index --no-build-isolation "$work/python"

cd "$work"
export SCOREVUE_LIBRARY=$library SCOREVUE_TOOLS=$tools SCOREVUE_SOURCE=$source PYTHONDONTWRITEBYTECODE=1
# The tests must import the installed package, not a source tree.
installed=$("$work/venv/bin/python" -c 'import scorevue; print(scorevue.__file__)')
case $installed in
  "$work/venv/"*) ;;
  *) echo "the tests would import $installed, not the package installed in $work/venv"; exit 1 ;;
esac
"$work/venv/bin/python" -m pytest -p no:cacheprovider -q -rs "$work/python/tests"
