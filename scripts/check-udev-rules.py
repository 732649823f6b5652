#!/usr/bin/env python3
"""Checks a udev rules file where `udevadm verify` is missing (udev before 253).

Every line must be empty, a comment, or a rule of comma-separated KEY OP "VALUE"
pairs with keys udev knows and operators that key accepts, and the bootloader
rule must keep its safe mode: MODE="0660" and never world-writable.
Exit status 0 when the file passes, 1 with one message per fault otherwise.
"""
import re
import sys

MATCH_OPS = {"==", "!="}
ASSIGN_OPS = {"=", "+=", "-=", ":="}
# Keys only compared, keys only assigned, and keys that take both.
MATCH_ONLY = {"ACTION", "DEVPATH", "KERNEL", "KERNELS", "SUBSYSTEM", "SUBSYSTEMS", "DRIVER",
              "DRIVERS", "ATTRS", "TAGS", "TEST", "PROGRAM", "RESULT", "CONST", "SYSCTL"}
ASSIGN_ONLY = {"OWNER", "GROUP", "MODE", "OPTIONS", "LABEL", "GOTO", "IMPORT", "RUN", "SECLABEL"}
BOTH = {"ATTR", "ENV", "TAG", "SYMLINK", "NAME", "SYSCTL"}
NEEDS_ATTRIBUTE = {"ATTR", "ATTRS", "ENV", "SECLABEL", "CONST", "SYSCTL"}
MAY_HAVE_ATTRIBUTE = {"TEST", "IMPORT", "RUN"}

KNOWN = MATCH_ONLY | ASSIGN_ONLY | BOTH
PAIR = re.compile(r'\s*([A-Z]+)(?:\{([^{}"\s]+)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*')


def check_rule(text):
    """Returns the faults of one rule line and its MODE values."""
    faults, modes, pos = [], [], 0
    while True:
        m = PAIR.match(text, pos)
        if not m:
            return [f"not a KEY OP \"VALUE\" pair at column {pos + 1}: {text[pos:]!r}"], modes
        key, attribute, op, value = m.groups()
        if key not in KNOWN:
            faults.append(f"unknown key {key}")
        elif op in MATCH_OPS and key not in MATCH_ONLY | BOTH:
            faults.append(f"{key} cannot be compared with {op}")
        elif op in ASSIGN_OPS and key not in ASSIGN_ONLY | BOTH:
            faults.append(f"{key} cannot be assigned with {op}")
        if key in NEEDS_ATTRIBUTE and attribute is None:
            faults.append(f"{key} needs an {{attribute}}")
        elif attribute is not None and key in KNOWN - NEEDS_ATTRIBUTE - MAY_HAVE_ATTRIBUTE:
            faults.append(f"{key} takes no {{attribute}}")
        if key == "MODE":
            modes.append(value)
            if not re.fullmatch(r"0[0-7]{3}", value):
                faults.append(f"MODE {value!r} is not a four-digit octal mode")
        pos = m.end()
        if pos == len(text):
            return faults, modes
        if text[pos] != ",":
            return faults + [f"expected ',' at column {pos + 1}"], modes
        pos += 1


def main(path):
    faults, modes = [], []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if line.endswith("\\"):
            faults.append(f"{path}:{number}: continued lines are not used in this file")
            continue
        line_faults, line_modes = check_rule(line)
        faults += [f"{path}:{number}: {fault}" for fault in line_faults]
        modes += line_modes
    if "0660" not in modes:
        faults.append(f'{path}: no MODE="0660"')
    for mode in modes:
        if re.fullmatch(r"0[0-7]{3}", mode) and int(mode, 8) & 0o007:
            faults.append(f"{path}: MODE {mode} gives access to every local user")
    if "0666" in "".join(lines):
        faults.append(f"{path}: mentions 0666")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: check-udev-rules.py RULES_FILE", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
