# Front door: `make` builds build/kotomaru, `make test` runs every test under
# the sanitizers, `make demo` searches the bundled sample dictionary, `make
# web` serves it as a web page, `make install` and `make package` install it
# or make a Debian package of it.
# CI (.ci/run) runs `make test`, `make default-build`, `make package`, `make
# fuzz-smoke`, `make test-bigendian` and `make test-windows`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The builds' own makes say nothing of the directories they enter and leave.
MAKEFLAGS += --no-print-directory
BUILD ?= build
ASAN ?= $(BUILD)/asan

.PHONY: all test demo web deps clean bench install package

all: deps
	cmake -S . -B $(BUILD) -DKOTOMARU_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Installs what the build needs when it is missing (Debian).
deps:
	@sh tools/deps.sh

# The manual pages' check renders them with man, the format check runs
# clang-format, the README's examples pipe into jq; the tests on real data
# read the dictionary compiled from Debian's EDICT and KANJIDIC.
test: deps
	@sh tools/deps.sh man=man-db clang-format jq /usr/share/edict/edict=edict \
		/usr/share/edict/kanjidic=kanjidic
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKOTOMARU_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j$(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

demo: all
	@sh tools/demo.sh $(BUILD)

# The web page on the bundled sample dictionary, at http://127.0.0.1:$(PORT)/
# until interrupted (PORT=0: any free port, printed).
PORT ?= 8930
web: all
	@$(BUILD)/kotomaru-mkdict -q --force --suffix -o $(BUILD)/sample-dict sample/kotomaru.txt
	$(BUILD)/kotomaru-web -d $(BUILD)/sample-dict --port $(PORT)

# Both programs, their manual pages, the bash completion and the documents,
# under $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
DESTDIR ?=
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package $(BUILD)/kotomaru_VERSION_ARCH.deb (its dependencies
# worked out by dpkg-shlibdeps, from dpkg-dev), which lintian must pass
# without an error or a warning (tools/package.sh).
package: all
	cd $(BUILD) && ctest -R '^package$$' --output-on-failure
	@cat $(BUILD)/package.log

# The build the README's developers make by hand: CMake's defaults (Release,
# the tests included), which must build without a warning (CI builds it).
DEFAULTBUILD ?= $(BUILD)/default
.PHONY: default-build
default-build: deps
	cmake -S . -B $(DEFAULTBUILD) >/dev/null
	cmake --build $(DEFAULTBUILD) -j$(JOBS)

bench: all
	@sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)

# Coverage-guided fuzzing of the readers and parsers (clang, libFuzzer,
# installed when missing): FUZZSECS seconds per target; fuzz-smoke is CI's
# short run, every target built and run from its seeds alone.
FUZZSECS ?= 30
FUZZBUILD ?= $(BUILD)/fuzz
.PHONY: fuzz fuzz-smoke
fuzz:
	@FUZZBUILD=$(FUZZBUILD) sh fuzz/run.sh $(FUZZSECS)
fuzz-smoke:
	@FUZZBUILD=$(FUZZBUILD) FUZZSMOKE=1 sh fuzz/run.sh 3

# The whole test suite cross-built for s390x (big-endian) and run under
# qemu-user (the cross tools installed when missing); GOLDEN=DIR also
# compares the s390x program's outputs with a recording of tests/golden/run.sh.
BIGENDIAN ?= $(BUILD)/bigendian
.PHONY: test-bigendian
test-bigendian: deps
	@GOLDEN=$(GOLDEN) sh tools/bigendian.sh $(BIGENDIAN)

# A dictionary of the public EDICT and KANJIDIC files (Debian packages,
# installed when missing), compiled with kotomaru-mkdict into $(REALDICT).
REALDICT ?= $(BUILD)/realdict
.PHONY: realdict
realdict: all
	@sh tools/realdict.sh $(BUILD) $(REALDICT)

# The three export formats of $(REALDICT) read whole by their real readers
# (sdcv, dictd and dict, unzip and the Yomitan schemas, installed when
# missing), against what --export gives: make test does the same on the
# small dictionaries, this is the check of the large one (about a minute).
.PHONY: check-exports
check-exports: realdict
	@sh tools/deps.sh sdcv=sdcv /usr/sbin/dictd=dictd dict=dict unzip=unzip \
	    /usr/lib/python3/dist-packages/fastjsonschema/__init__.py=python3-fastjsonschema
	/usr/bin/python3 tools/checkexports.py $(BUILD) $(REALDICT)

# The same dictionary four times over (every key new), for the benchmarks,
# and sixteen times over (2.3 GB, most of it the full-text index).
REALDICT4 ?= $(BUILD)/realdict4x
.PHONY: realdict4x
realdict4x: all
	@sh tools/realdict.sh $(BUILD) $(REALDICT4) 4
REALDICT16 ?= $(BUILD)/realdict16x
.PHONY: realdict16x
realdict16x: all
	@sh tools/realdict.sh $(BUILD) $(REALDICT16) 16

# The Windows programs $(WINDOWS)/kotomaru.exe and kotomaru-mkdict.exe,
# cross-built with mingw-w64 (installed when missing); test-windows runs the
# end-to-end tests of make test's build against them under wine64.
WINDOWS ?= $(BUILD)/windows
.PHONY: windows test-windows
windows: deps
	@sh tools/windows.sh $(WINDOWS)
test-windows: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKOTOMARU_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j$(JOBS)
	@sh tools/windows.sh $(WINDOWS) test $(ASAN)

# The web page's checks that need the EDICT-built dictionary ($(REALDICT),
# made by make realdict) and zinnia's model: Enter on taberu opens the
# common 食べる first, and 食 drawn in the canvas is among the first five
# candidates (tests/web/browser.js --realdict; screenshots in
# $(BUILD)/web-browser/realdict).
.PHONY: test-web-realdict
test-web-realdict: realdict
	@sh tests/web/browser.sh $(BUILD) . --realdict $(REALDICT)
