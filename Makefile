# Thin entry points; the real work lives in scripts/ and CMake.
.PHONY: setup build console run test bench clean

setup:
	scripts/setup

console: setup
	scripts/build-console

build: console
	scripts/build-native dev

run: build
	scripts/run-demo

test: build
	scripts/test-all

bench: build
	scripts/bench

clean:
	rm -rf build console/dist
