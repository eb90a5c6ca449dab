#!/usr/bin/env python3
"""Prints the first COUNT punch tokens a host draws from SEED, one decimal
number a line, with Python's own unbounded integers: Knuth's MMIX
generator, state * 6364136223846793005 + 1442695040888963407 modulo 2**64,
where each new state is the token.
Usage: punch_tokens.py SEED COUNT"""
import sys


def main():
    state, count = int(sys.argv[1]), int(sys.argv[2])
    for _ in range(count):
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        print(state)


if __name__ == "__main__":
    main()
