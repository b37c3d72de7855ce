#!/usr/bin/env bash
# Fails when code writes a number for a code its numbering lists by name: an option number
# at a configuration call or key, a number in the option store's switches, a flag bit, property
# id or event type at a call, or a number in a script constant row of a numbering that has its
# own list (flags, properties, options, events). Prints each offending line as file:line.
# Reads the sources only; nothing is built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# pattern, then the paths it is looked for in
checks=(
    'ConfOption\([0-9]'                                           plateform
    'MakeConfKey\([0-9]'                                          plateform
    '"#[0-9]+#"'                                                  plateform
    'case [0-9]+:'                                                plateform/client/manager/c_tmain_conf.cpp
    '(Get|Set|Read|Write|Has)Flag\([0-9]'                         plateform
    'Property(ByID)?\([0-9]'                                      plateform
    'TEvent [A-Za-z_]+\([1-9]'                                    plateform
    '\{"(FLAG_|PROPERTY_|TCONF_|Event)[A-Za-z0-9_]*", *-?[0-9]'   plateform/client/olk/c_tluabridge_constants.cpp
)

found=0
for ((i = 0; i < ${#checks[@]}; i += 2)); do
    pattern="${checks[i]}"
    where="${checks[i + 1]}"
    # Comments may name a key by its number.
    if hits="$(grep -rHn --include='*.cpp' --include='*.h' -E "$pattern" "$where" | grep -v -E '^[^:]+:[0-9]+:[[:space:]]*//')"; then
        [[ -n "$hits" ]] || continue
        echo "$hits"
        found=1
    fi
done
if ((found)); then
    echo "numbering.sh: a number stands where its numbering has a name" >&2
    exit 1
fi
