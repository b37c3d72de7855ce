#!/usr/bin/env bash
# The armed-answer check on two small trees: a stand-in body that asks the hook passes; a real
# body that asks it, and a use outside any body, fail with their places.
set -euo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/plateform/client"

cat > "$tree/plateform/client/c_tgood.cpp" <<'CPP'
bool C_TGood::Ask() const
{
    TSTANDIN(QStringLiteral("C_TGood::Ask"));
    return C_TArmedAnswers::Answer<bool>("C_TGood::Ask", false);
}
CPP
bash "$check" "$tree" >/dev/null || { echo "a stand-in body was refused"; exit 1; }

cat > "$tree/plateform/client/c_tbad.cpp" <<'CPP'
bool C_TBad::Ask() const
{
    TTRACE(QStringLiteral("C_TBad::Ask"));
    return C_TArmedAnswers::Answer<bool>("C_TBad::Ask", false);
}

bool C_TBad::Later() const
{
    TSTANDIN(QStringLiteral("C_TBad::Later"));
    return true;
}
CPP
cat > "$tree/plateform/client/c_tbad.h" <<'CPP'
inline bool Ask() { return C_TArmedAnswers::Answer<bool>("Ask", false); }
CPP
if out="$(bash "$check" "$tree")"; then
    echo "a real body that asks the hook passed"
    exit 1
fi
expected="plateform/client/c_tbad.cpp:4
plateform/client/c_tbad.h:1"
if [ "$(echo "$out" | grep '^plateform/')" != "$expected" ]; then
    echo "wrong places: $out"
    exit 1
fi
echo "The armed-answer check passes stand-ins and names real bodies."
