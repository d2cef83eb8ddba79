#!/usr/bin/env bash
# Makes testdata/signature_samples/: files of the database, key-store, system and sound formats
# that the signature modules know, written by the Debian tools that write those formats. The
# module case tables and the deep scan's end-to-end test read them; CI needs none of the tools.
#
#   make_signature_samples_data_audio.sh [output folder]
#
# Tools: sqlite3, pspp, openssl, keytool (default-jre-headless), tzdata, sox with
# libsox-fmt-all, ffmpeg, wavpack, python3-lz4.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
out=${1:-$top/signature_samples}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Databases and statistics data.
databases() {
  rm -f "$out/tables.sqlite" "$out/small-pages.sqlite"
  sqlite3 "$out/tables.sqlite" "create table t(a integer primary key, b text);
    with recursive c(x) as (select 1 union all select x + 1 from c where x < 60)
    insert into t(b) select printf('row %d of the sample table', x) from c;
    create index tb on t(b);"
  sqlite3 "$out/small-pages.sqlite" "pragma page_size = 512; create table t(a, b); insert into t values(1, 'x');"
  cat > "$work/survey.sps" <<EOF
DATA LIST LIST /id (F3.0) name (A8) score (F5.1).
BEGIN DATA
1 alpha 3.5
2 beta 4.0
3 gamma 2.5
END DATA.
SAVE OUTFILE='$out/survey.sav'.
EOF
  pspp "$work/survey.sps" > /dev/null
}

# Key stores, time-zone files and browser data.
security() {
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=sample -days 3650 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
  openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout pass:sample -out "$out/keys.pfx"
  rm -f "$out/store.jks"
  keytool -genkeypair -storetype JKS -keystore "$out/store.jks" -storepass sample1 -keypass sample1 \
    -alias sample -dname CN=sample -keyalg EC -validity 3650 2> /dev/null
  cp /usr/share/zoneinfo/Europe/Berlin "$out/berlin.tz"
  cp /usr/share/zoneinfo/Etc/GMT+5 "$out/gmt5.tz"
  # Firefox's bookmark backups: "mozLz40", the decompressed size and one LZ4 block.
  /usr/bin/python3 - "$out/bookmarks.jsonlz4" <<'EOF'
import hashlib, json, struct, sys
import lz4.block
entries = [{"title": "Page %d" % i, "uri": "https://example.org/%s" % hashlib.md5(b"%d" % i).hexdigest(),
            "dateAdded": 1700000000000000 + i * 977} for i in range(400)]
data = json.dumps({"guid": "root________", "children": entries}).encode()
with open(sys.argv[1], "wb") as f:
    f.write(b"mozLz40\0" + struct.pack("<I", len(data)) + lz4.block.compress(data, store_size=False))
EOF
}

# Sound files: a tone (and a pause, where the codec has frames for silence).
audio() {
  local s="sox -n -r 8000 -c 1 -b 16"
  $s "$out/tone.aiff" synth 0.3 sine 440
  $s "$out/tone.aifc" synth 0.3 sine 440
  $s "$out/tone.au" synth 0.3 sine 440
  sox -n -r 8000 -c 1 "$out/tone.gsm" synth 3 sine 440
  $s "$work/tone.wav" synth 1.5 sine 440
  $s "$work/pause.wav" trim 0 1
  sox "$work/tone.wav" "$work/pause.wav" "$work/tone.wav" "$work/speech.wav"
  # The pause becomes comfort-noise and no-data frames.
  sox "$work/speech.wav" -C 7 -t amr-nb "$out/speech.amr"
  local ff="ffmpeg -v error -y -f lavfi"
  $ff -i sine=f=440:d=0.5:r=8000 -c:a pcm_s16be -fflags +bitexact -flags +bitexact "$out/pcm.caf"
  $ff -i sine=f=440:d=1:r=22050 -c:a alac -fflags +bitexact -flags +bitexact "$out/alac.caf"
  $ff -i sine=f=440:d=2:r=22050 -fflags +bitexact -flags +bitexact -metadata title=Sample "$out/tone.wv"
  $ff -i sine=f=440:d=0.4:r=8000 -fflags +bitexact -flags +bitexact "$out/tone.flac"
  $s "$work/short.wav" synth 0.4 sine 440
  wavpack -q -y "$work/short.wav" -o "$out/short.wv"
  wavpack -q -y -w "Title=Sample" "$work/short.wav" -o "$out/tagged.wv"
}

databases
security
audio
