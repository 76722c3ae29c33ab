# Thin wrapper over the CMake presets for the README's two commands.
.PHONY: demo check

# The build's own makes run under this one: without this, each would say
# which directory it enters and leaves. Its errors still show.
MAKEFLAGS += --no-print-directory

# Build the tool alone, on every core, and list the sample score.
demo:
	cmake --preset tool >/dev/null
	cmake --build --preset tool -j "$$(nproc)"
	build/tool/scorevue samples/demo.mus

# Build and run every test: g++ and clang builds, the sanitizer build, the
# fuzzing smoke run, and the install checks.
check:
	bash tools/check
