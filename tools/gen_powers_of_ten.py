#!/usr/bin/env python3
"""Prints the power-of-ten tables of src/number_text/powers_of_ten.h and .cc.

Each entry is 10^k rounded to the nearest 80-bit extended value (64-bit
significand, ties to even), computed with Python's exact integers: no
floating-point arithmetic is involved. 10^k is exact in 64 bits up to
k = 27 because 10^k = 2^k * 5^k and 5^27 < 2^64 < 5^28.

Run: python3 tools/gen_powers_of_ten.py, and paste the rows into the table.
"""


def nearest_extended(n: int) -> tuple[int, int]:
    """Returns (biased exponent, significand) of the value nearest to n > 0."""
    length = n.bit_length()
    if length <= 64:
        return 16383 + length - 1, n << (64 - length)
    shift = length - 64
    q, rem = divmod(n, 1 << shift)
    half = 1 << (shift - 1)
    if rem > half or (rem == half and q & 1):
        q += 1
    exponent = length - 1
    if q == 1 << 64:
        q >>= 1
        exponent += 1
    return 16383 + exponent, q


def table(name: str, powers: list[int]) -> str:
    """Rows of bit patterns: the exponent word, then the 64-bit significand."""
    rows = []
    for k in powers:
        exponent, significand = nearest_extended(10**k)
        comment = f"10^{k}" + (", unused" if k == 0 and name != "small" else "")
        rows.append(f"    {{0x{exponent:04X}, 0x{significand:016X}}},  // {comment}")
    return f"// {name}\n" + "\n".join(rows) + "\n"


if __name__ == "__main__":
    # kSmallPowersOfTen in powers_of_ten.h, indexed by k; kMiddle and kLarge
    # in powers_of_ten.cc, indexed by k, whose entry 0 is not used.
    print(table("small", list(range(32))), end="")
    print(table("middle", [32 * k for k in range(16)]), end="")
    print(table("large", [512 * k for k in range(10)]), end="")
