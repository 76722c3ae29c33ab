# Thin wrapper over the CMake presets for the README's two commands.
.PHONY: demo check web web-serve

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

# The page: the WebAssembly module built with Debian's emscripten, and the
# static folder build/web/ assembled from it, the page's files, their npm
# packages and Freedoom's instrument bank.
JOBS ?= $(shell nproc)
web:
	@command -v emcc >/dev/null || { echo "make web: emcc not found (install Debian's emscripten)"; exit 1; }
	cmake --preset web >/dev/null
	cmake --build --preset web -j "$(JOBS)"
	@if [ -f package.json ] && [ ! -d node_modules ]; then npm ci; fi
	node tools/assemble_web.mjs

# Serves build/web/ on this machine alone, on port 8000 or PORT.
PORT ?= 8000
web-serve: web
	cd build/web && /usr/bin/python3 -m http.server "$(PORT)" --bind 127.0.0.1
