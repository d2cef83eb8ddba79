#!/usr/bin/env bash
# Makes the archive, package, disk-image and program samples of testdata/signature_samples/ with
# the tools that write them: qemu-img (fixed and dynamic VDI, qcow2, VMware sparse extents),
# wimlib-imagex, mkfs.xfs (its first block), par2, arj, ar and dpkg-deb, bzip2, xz, lzop, gpg,
# jlha, mscompress, rpmbuild, gcab, javac, gcc and mktorrent. Images of mostly zeros are gzip'd.
#
# Needs: qemu-utils, wimtools, xfsprogs, par2, arj, binutils, dpkg, bzip2, xz-utils, lzop, gnupg,
# jlha-utils, mscompress, rpm, gcab, default-jdk-headless, gcc, mktorrent.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=1600000000
top=$(cd "$(dirname "$0")" && pwd)
out=$top/signature_samples
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; }

# Content: base64 text (hardly compressible, no other format's signature in it).
tree=$work/tree
mkdir -p "$tree"
python3 -c 'import base64, random; r = random.Random(25); print(base64.encodebytes(r.randbytes(4500)).decode(), end="")' >"$tree/notes.txt"
printf 'Read me first.\n' >"$tree/readme.txt"

# Disk images.
quiet qemu-img create -f vdi -o static=on "$work/fixed.vdi" 1M
quiet qemu-img create -f vdi "$out/dynamic.vdi" 4M
quiet qemu-img create -f qcow2 "$work/disk.qcow2" 1M
quiet qemu-img create -f vmdk "$work/disk.vmdk" 1M
for f in fixed.vdi disk.qcow2 disk.vmdk; do gzip -9n -c "$work/$f" >"$out/$f.gz"; done
quiet wimlib-imagex capture "$tree" "$out/notes.wim" --compress=none
truncate -s 300M "$work/xfs.img"
quiet mkfs.xfs -q -m uuid=6b2d1a5e-25a0-4c1e-9a55-0c0ffee00025 "$work/xfs.img"
head -c 4096 "$work/xfs.img" >"$out/superblock.xfs"

# Archives and compressed files.
(cd "$tree" && quiet par2 create -q -n1 -r100 -s512 "$work/notes.par2" notes.txt)
cp "$work/notes.par2" "$out/notes.par2"
cp "$work"/notes.vol*.par2 "$out/notes.vol.par2"
(cd "$tree" && quiet arj a "$out/notes.arj" notes.txt readme.txt)
(cd "$tree" && ar rcD "$out/members.a" readme.txt notes.txt)
mkdir -p "$work/pkg/DEBIAN"
printf 'Package: sample\nVersion: 1.0\nArchitecture: all\nMaintainer: Nobody <nobody@example.org>\nDescription: sample\n' >"$work/pkg/DEBIAN/control"
quiet dpkg-deb -Zxz --root-owner-group -b "$work/pkg" "$out/sample.deb"
bzip2 -9c "$tree/notes.txt" >"$out/notes.txt.bz2"
xz -9c "$tree/notes.txt" >"$out/notes.txt.xz"
lzop -c "$tree/notes.txt" >"$out/notes.txt.lzo"
(cd "$tree" && quiet jlha a "$out/notes.lzh" notes.txt readme.txt)
cp "$tree/notes.txt" "$work/notes.txt" && (cd "$work" && quiet mscompress notes.txt) && mv "$work/notes.txt_" "$out/notes.tx_"
(cd "$tree" && quiet gcab -c "$out/notes.cab" notes.txt readme.txt)
mkdir -p "$work/rpm/SPECS"
cat >"$work/rpm/SPECS/sample.spec" <<'EOF'
Name: sample
Version: 1.0
Release: 1
Summary: sample
License: MIT
BuildArch: noarch
%description
sample
%install
mkdir -p %{buildroot}/usr/share/sample
printf 'hello\n' > %{buildroot}/usr/share/sample/readme
%files
/usr/share/sample/readme
EOF
quiet rpmbuild --quiet --define "_topdir $work/rpm" -bb "$work/rpm/SPECS/sample.spec"
cp "$work"/rpm/RPMS/noarch/sample-1.0-1.noarch.rpm "$out/sample.rpm"

# OpenPGP: a passphrase-encrypted message, a public key, a detached signature and a message
# encrypted to the key.
# A long message's data packet comes in partial lengths, a short one's in one.
echo secret | quiet gpg --batch --passphrase-fd 0 --pinentry-mode loopback -c -o "$out/notes.txt.gpg" "$tree/notes.txt"
echo secret | quiet gpg --batch --passphrase-fd 0 --pinentry-mode loopback -c -o "$out/readme.txt.gpg" "$tree/readme.txt"
quiet gpg --batch --passphrase '' --quick-gen-key 'Sample <sample@example.org>' rsa2048 sign never
fpr=$(gpg --batch --with-colons --list-keys sample@example.org | awk -F: '$1 == "fpr" { print $10; exit }')
quiet gpg --batch --passphrase '' --quick-add-key "$fpr" rsa2048 encr never
quiet gpg --batch --export -o "$out/public.gpg"
quiet gpg --batch --detach-sign -o "$out/readme.txt.sig" "$tree/readme.txt"
quiet gpg --batch --trust-model always -e -r sample@example.org -o "$out/readme.txt.enc.gpg" "$tree/readme.txt"

# Programs.
printf 'class Hello { public static void main(String[] a) { System.out.println("hi"); } }\n' >"$work/Hello.java"
quiet javac -d "$work" "$work/Hello.java"
cp "$work/Hello.class" "$out/Hello.class"
printf 'int main(void) { return 0; }\n' >"$work/main.c"
quiet gcc -O2 -s -o "$out/main.elf" "$work/main.c"
quiet mktorrent -a http://tracker.example.org/announce -o "$out/notes.torrent" "$tree/notes.txt"
