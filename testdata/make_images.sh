#!/bin/bash
# Makes the file-system images in testdata/images with the real formatting tools, each with its
# manifest (state, size, crc32, mtime, flags, path; see testsupport/TestImages.h).
#
#   sudo bash testdata/make_images.sh            # all images
#   sudo bash testdata/make_images.sh ntfs_basic # only some (ntfs_basic fat32_basic fat16_basic exfat_basic)
#
# Needs root, free loop devices and /dev/fuse, and: ntfs-3g (mkntfs, ntfsinfo), dosfstools,
# mtools, exfatprogs, exfat-fuse, python3, gzip. Every image also gets a <name>_formatted copy:
# the same volume quick-formatted again, its files all lost ("deleted", flag "formatted").
# Flags: empty, large, cluster-sized, unicode, long-name, in-deleted-folder, recycle-info ($I),
# recycle-data ($R), filler (zeros that filled the volume), formatted; and, only where checked,
# resident/sparse/fragmented (ntfsinfo, mshowfat, the exFAT cluster chain) and overwritten (the
# file's sectors are no longer all in the image). FAT names outside the basic plane are patched
# into the LFN entries after mtools wrote placeholders (see imgtool.py patchlfn).
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC MTOOLS_SKIP_CHECK=1

HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$HERE/images
TOOL="python3 $HERE/imgtool.py"
WORK=$(mktemp -d /tmp/make-images-XXXXXX)
MNT=$WORK/mnt
mkdir -p "$MNT" "$OUT"
LOOP=""

cleanup() {
    mountpoint -q "$MNT" && umount "$MNT"
    [ -n "$LOOP" ] && losetup -d "$LOOP"
    rm -rf "$WORK"
}
trap cleanup EXIT

die() { echo "make_images: $*" >&2; exit 1; }

# --- the volume under construction -------------------------------------------------------------
# FS is ntfs, exfat (mounted through FUSE on a loop device) or fat (mtools on the image file).
FS="" IMG="" CL=0 NAME=""
declare -A M_STATE M_SIZE M_CRC M_MTIME M_FLAGS M_STAGE M_INO MADE_DIRS
ORDER=()
NEXT_ID=0
NEXT_TIME=1577836800   # 2020-01-01 00:00:00 UTC; every file gets its own even second

attach() { LOOP=$(losetup -f --show "$IMG"); }
detach() { losetup -d "$LOOP"; LOOP=""; }
mount_rw() {
    attach
    case $FS in
        ntfs) ntfs-3g "$LOOP" "$MNT" ;;
        exfat) mount.exfat-fuse "$LOOP" "$MNT" >/dev/null ;;
    esac
}
mount_ro() {
    attach
    case $FS in
        ntfs) ntfs-3g -o ro "$LOOP" "$MNT" ;;
        exfat) mount.exfat-fuse -o ro "$LOOP" "$MNT" >/dev/null ;;
    esac
}
unmount() { sync; umount "$MNT"; detach; }

fat_path() { printf '::%s' "$1"; }

v_mkdir() {
    local p="" part
    IFS=/ read -ra parts <<<"${1#/}"
    for part in "${parts[@]}"; do
        p="$p/$part"
        [ -n "${MADE_DIRS[$p]:-}" ] && continue
        if [ "$FS" = fat ]; then mmd -i "$IMG" "$(fat_path "$p")"; else mkdir "$MNT$p"; fi
        MADE_DIRS[$p]=1
    done
}

# Copies the staged file to the volume with the given mtime.
v_put() {
    local stage=$1 path=$2 mtime=$3
    v_mkdir "$(dirname "$path")"
    if [ "$FS" = fat ]; then
        touch -d "@$mtime" "$stage"
        mcopy -m -i "$IMG" "$stage" "$(fat_path "$path")"
    else
        cat "$stage" >"$MNT$path"
        touch -d "@$mtime" "$MNT$path"
    fi
}

v_rm() { if [ "$FS" = fat ]; then mdel -i "$IMG" "$(fat_path "$1")"; else rm "$MNT$1"; fi; }
v_rmtree() { if [ "$FS" = fat ]; then mdeltree -i "$IMG" "$(fat_path "$1")"; else rm -r "$MNT$1"; fi; }

# record PATH STAGE FLAGS: adds a live file to the manifest.
record() {
    local path=$1 stage=$2 flags=$3 sc
    sc=$($TOOL crc "$stage")
    M_SIZE[$path]=${sc% *}
    M_CRC[$path]=${sc#* }
    M_STATE[$path]=live
    M_FLAGS[$path]=$flags
    M_STAGE[$path]=$stage
    ORDER+=("$path")
}

new_stage() { NEXT_ID=$((NEXT_ID + 1)); STAGE=$WORK/stage/$NEXT_ID; FID=$(printf '%s#%03d' "$NAME" "$NEXT_ID"); }
new_time() { NEXT_TIME=$((NEXT_TIME + 90062)); MTIME=$NEXT_TIME; }

# put PATH SIZE FLAGS: a file of sector-numbered text lines.
put() {
    local path=$1 size=$2 flags=${3:--}
    new_stage
    new_time
    $TOOL gen "$FID" "$size" "$STAGE"
    if [ "$size" = 0 ]; then flags=$(add_flag "$flags" empty); fi
    v_put "$STAGE" "$path" "$MTIME"
    M_MTIME[$path]=$MTIME
    record "$path" "$STAGE" "$flags"
    [ "$FS" = fat ] || M_INO[$path]=$(stat -c %i "$MNT$path")
}

add_flag() {
    local flags=$1 f=$2
    [ "$flags" = - ] && { echo "$f"; return; }
    case ",$flags," in *",$f,"*) echo "$flags" ;; *) echo "$flags,$f" ;; esac
}

mark_deleted() { M_STATE[$1]=deleted; }

# --- what goes on every volume -----------------------------------------------------------------
E=$'\xF0\x9F\x98\x80'   # U+1F600, outside the basic plane
LONG1=$(printf 'long_name_%03d_' $(seq 1 16))x.txt                        # 228 characters
LONG2=$(printf 'deleted_long_name_%02d_' $(seq 1 10))gone.txt             # 218 characters
LONGDIR=$(printf 'long_folder_%02d_' $(seq 1 14))end                      # 213 characters

emoji() { if [ "$FS" = fat ]; then printf '\xEE\x80\x80\xEE\x80\x81'; else printf '%s' "$E"; fi; }

populate() {
    local e
    e=$(emoji)
    put /readme.txt 61
    put /empty.txt 0
    put /Documents/Reports/2020/Q1/summary.txt 300
    put /Documents/Reports/2020/Q1/one_cluster.bin "$CL" cluster-sized
    put /Documents/Reports/2020/Q1/empty_in_folder.txt 0
    put /Documents/Reports/2020/Q1/deep/deeper/deepest.txt 5000
    put /Documents/Reports/2020/three_clusters.bin $((3 * CL)) cluster-sized
    put /Documents/Reports/2020/cluster_plus_one.bin $((CL + 1))
    put /Documents/letter.txt 1800
    put /Media/big_2_5MB.dat 2621563 large
    put /Media/clip_3MB.dat 3145728 large
    put "/Unicode/中文文件夹/文档.txt" 1500 unicode
    put "/Unicode/Café Müller/Ünïcödé résumé.txt" 700 unicode
    put "/Unicode/smile$e.txt" 400 unicode
    put "/Unicode/$e folder/naïve 文件.txt" 9000 unicode
    put "/Long/$LONG1" 2000 long-name
    put "/Long/$LONGDIR/inner.txt" 100 long-name
    put /Projects/current.txt 800

    # Deleted at the end, once nothing more is written.
    put /Documents/old_notes.txt 90
    put /Documents/Reports/2020/Q1/draft_one_cluster.bin "$CL" cluster-sized
    put /Media/deleted_1_2MB.dat 1258291 large
    put "/Unicode/中文文件夹/已删除.txt" 3000 unicode
    put "/Long/$LONG2" 1500 long-name
    put /Trash/empty_deleted.txt 0
    put /Trash/deep/er/deleted_deep.txt 2600
    put /Projects/Old/plan.txt 1200 in-deleted-folder
    put /Projects/Old/budget.bin $((3 * CL + 17)) in-deleted-folder
    put /Projects/Old/tiny.txt 45 in-deleted-folder
    put /Projects/Old/Archive/2019/notes.txt 400 in-deleted-folder
    put "/Projects/Old/Archive/2019/résumé $e.txt" 2500 unicode,in-deleted-folder
    TO_DELETE=(/Documents/old_notes.txt /Documents/Reports/2020/Q1/draft_one_cluster.bin
        /Media/deleted_1_2MB.dat "/Unicode/中文文件夹/已删除.txt" "/Long/$LONG2"
        /Trash/empty_deleted.txt /Trash/deep/er/deleted_deep.txt)
    DELETE_TREE=/Projects/Old

    if [ "$FS" = ntfs ]; then ntfs_extras; fi
    fragment
}

ntfs_extras() {
    local p
    # Sparse files: data in a few extents, holes between, written through ntfs-3g's seeks.
    for layout in "/Sparse/sparse_4MB.bin 4194304 0:65536,2097152:8192,4186112:8192" \
        "/Sparse/sparse_head.bin 1048576 0:12288"; do
        set -- $layout
        new_stage
        new_time
        $TOOL sparse "$FID" "$2" "$3" "$STAGE"
        v_mkdir /Sparse
        $TOOL sparse "$FID" "$2" "$3" "$MNT$1"
        touch -d "@$MTIME" "$MNT$1"
        M_MTIME[$1]=$MTIME
        record "$1" "$STAGE" -
        M_INO[$1]=$(stat -c %i "$MNT$1")
    done

    # A Windows Recycle Bin: one $I record of each version, each with its $R twin.
    local bin='/$RECYCLE.BIN/S-1-5-21-3623811015-3361044348-30300820-1013'
    put "$bin/\$RK3J9Q2.txt" 5000 recycle-data
    p="$bin/\$IK3J9Q2.txt"
    new_stage
    new_time
    $TOOL irecord 1 5000 "$MTIME" 'C:\Users\Alice\Documents\budget.txt' "$STAGE"
    v_put "$STAGE" "$p" "$MTIME"
    M_MTIME[$p]=$MTIME
    record "$p" "$STAGE" recycle-info
    M_INO[$p]=$(stat -c %i "$MNT$p")

    put "$bin/\$RA8F2ZL.dat" 70000 recycle-data
    p="$bin/\$IA8F2ZL.dat"
    new_stage
    new_time
    $TOOL irecord 2 70000 "$MTIME" 'C:\Users\Alice\Pictures\Ünïcode 写真.dat' "$STAGE"
    v_put "$STAGE" "$p" "$MTIME"
    M_MTIME[$p]=$MTIME
    record "$p" "$STAGE" recycle-info
    M_INO[$p]=$(stat -c %i "$MNT$p")
}

# Sixteen chunks side by side; the rest of the volume filled; every other chunk deleted; then a
# file larger than any hole written, so it can only go into the holes.
fragment() {
    local i big=/Fragmented/fragmented.dat free stage
    for i in $(seq -w 0 15); do put "/Fragments/chunk_$i.bin" 65536; done
    v_mkdir /Fragmented
    v_mkdir /Filler
    # Made empty now so that on NTFS it does not take over a deleted chunk's MFT record.
    [ "$FS" = fat ] || : >"$MNT$big"
    new_stage
    new_time
    stage=$STAGE
    if [ "$FS" = fat ]; then
        free=$(mdir -i "$IMG" ::/ | sed -n 's/ bytes free//p' | tr -d ' ')
        truncate -s "$free" "$stage"
        touch -d "@$MTIME" "$stage"
        mcopy -m -i "$IMG" "$stage" ::/Filler/filler.bin
    else
        dd if=/dev/zero of="$MNT/Filler/filler.bin" bs=64k 2>/dev/null || true
        touch -d "@$MTIME" "$MNT/Filler/filler.bin"
        truncate -s "$(stat -c %s "$MNT/Filler/filler.bin")" "$stage"
        M_INO[/Filler/filler.bin]=$(stat -c %i "$MNT/Filler/filler.bin")
    fi
    M_MTIME[/Filler/filler.bin]=$MTIME
    record /Filler/filler.bin "$stage" filler
    for i in $(seq -w 1 2 15); do v_rm "/Fragments/chunk_$i.bin"; mark_deleted "/Fragments/chunk_$i.bin"; done
    new_stage
    new_time
    $TOOL gen "$FID" $((7 * 65536 + 1000)) "$STAGE"
    v_put "$STAGE" "$big" "$MTIME"
    M_MTIME[$big]=$MTIME
    record "$big" "$STAGE" -
    [ "$FS" = fat ] || M_INO[$big]=$(stat -c %i "$MNT$big")
    v_rm /Filler/filler.bin
    mark_deleted /Filler/filler.bin
}

delete_planned() {
    local p
    for p in "${TO_DELETE[@]}"; do v_rm "$p"; mark_deleted "$p"; done
    v_rmtree "$DELETE_TREE"
    for p in "${ORDER[@]}"; do
        case $p in "$DELETE_TREE"/*) mark_deleted "$p" ;; *) ;; esac
    done
}

# Allocation facts of every file as written, read back with the file system's own tools.
inspect() {
    local p facts list=$WORK/list r
    case $FS in
        ntfs)
            for p in "${ORDER[@]}"; do
                [ -n "${M_INO[$p]:-}" ] || continue
                facts=$( (ntfsinfo -v -i "${M_INO[$p]}" "$LOOP" 2>/dev/null || true) | $TOOL ntfsdata)
                for f in ${facts//,/ }; do M_FLAGS[$p]=$(add_flag "${M_FLAGS[$p]}" "$f"); done
            done
            ;;
        fat)
            for p in "${ORDER[@]}"; do
                [ "${M_STATE[$p]}" = live ] || continue
                [ "${M_SIZE[$p]}" = 0 ] && continue
                r=$(mshowfat -i "$IMG" "$(fat_path "$p")" | grep -o '<[0-9-]*>' | wc -l)
                if [ "$r" -gt 1 ]; then M_FLAGS[$p]=$(add_flag "${M_FLAGS[$p]}" fragmented); fi
            done
            ;;
        exfat)
            : >"$list"
            for p in "${ORDER[@]}"; do
                if [ "${M_STATE[$p]}" = live ]; then printf '%s\n' "$p" >>"$list"; fi
            done
            while IFS=$'\t' read -r r p; do
                [ "$r" -ge 0 ] || die "exFAT walk did not find $p"
                if [ "$r" -gt 1 ]; then M_FLAGS[$p]=$(add_flag "${M_FLAGS[$p]}" fragmented); fi
            done < <($TOOL exfatruns "$IMG" "$list")
            ;;
    esac
}

# Marks deleted files whose sectors are no longer all in IMG.
check_survival() {
    local img=$1 list=$WORK/survive p s
    : >"$list"
    for p in "${ORDER[@]}"; do
        if [ "${M_STATE[$p]}" = deleted ]; then printf '%s\t%s\n' "${M_STAGE[$p]}" "$p" >>"$list"; fi
    done
    while IFS=$'\t' read -r s p; do
        if [ "$s" = overwritten ]; then M_FLAGS[$p]=$(add_flag "${M_FLAGS[$p]}" overwritten); fi
    done < <($TOOL survives "$img" "$list")
}

write_manifest() {
    local file=$1 p
    {
        echo "# $2"
        echo "# made by testdata/make_images.sh; state, size, crc32, mtime (UTC), flags, path"
        for p in "${ORDER[@]}"; do
            printf '%s\t%s\t%s\t%s\t%s\t%s\n' "${M_STATE[$p]}" "${M_SIZE[$p]}" "${M_CRC[$p]}" \
                "${M_MTIME[$p]}" "${M_FLAGS[$p]}" "$p"
        done
    } >"$file"
}

format_volume() {
    case $FS in
        ntfs) attach; mkntfs -Q -F -q -c "$CL" -L "$LABEL" "$LOOP" >/dev/null 2>&1; detach ;;
        exfat) attach; mkfs.exfat -c "$CL" -L "$LABEL" "$LOOP" >/dev/null; detach ;;
        fat) mkfs.fat $FATOPTS -n "$LABEL" "$IMG" >/dev/null ;;
    esac
}

verify() {
    local manifest=$1 tree=$WORK/tree
    case $FS in
        ntfs) ntfsfix -n "$IMG" >/dev/null 2>&1 || die "$manifest: ntfsfix -n complains" ;;
        exfat) fsck.exfat -n "$IMG" >/dev/null 2>&1 || die "$manifest: fsck.exfat -n complains" ;;
        fat) fsck.fat -n "$IMG" >/dev/null || die "$manifest: fsck.fat -n complains" ;;
    esac
    if [ "$FS" = fat ]; then
        rm -rf "$tree"
        mkdir -p "$tree"
        mcopy -s -m -n -i "$IMG" ::/ "$tree/" 2>/dev/null || true
        $TOOL verify "$manifest" "$tree" fat
        rm -rf "$tree"
    else
        mount_ro
        $TOOL verify "$manifest" "$MNT" "$FS" || { unmount; return 1; }
        unmount
    fi
}

# build NAME FS MIB CLUSTER LABEL [mkfs.fat options]
build() {
    NAME=$1 FS=$2 CL=$4 LABEL=$5 FATOPTS=${6:-}
    local mib=$3 desc
    IMG=$WORK/$NAME.img
    M_STATE=() M_SIZE=() M_CRC=() M_MTIME=() M_FLAGS=() M_STAGE=() M_INO=() MADE_DIRS=()
    ORDER=()
    NEXT_ID=0
    NEXT_TIME=1577836800
    rm -rf "$WORK/stage"
    mkdir -p "$WORK/stage"
    echo "== $NAME"
    rm -f "$IMG"
    truncate -s "${mib}M" "$IMG"
    format_volume
    [ "$FS" = fat ] || mount_rw
    populate
    # Look at the allocation before deleting: the tools cannot open deleted records.
    if [ "$FS" = fat ]; then inspect; else unmount; attach; inspect; detach; mount_rw; fi
    delete_planned
    [ "$FS" = fat ] || unmount
    check_survival "$IMG"
    desc="$NAME: $FS, ${mib} MiB, cluster $CL bytes, sector 512"
    write_manifest "$WORK/$NAME.manifest" "$desc"
    verify "$WORK/$NAME.manifest"
    if [ "$FS" = fat ]; then
        local n want
        want=$(printf '%s\n' "${ORDER[@]}" | grep -c "$(printf '\xEE\x80\x80')" || true)
        n=$($TOOL patchlfn "$IMG")
        [ "$n" -ge "$want" ] || die "$NAME: $n of $want names outside the basic plane written"
        for p in "${ORDER[@]}"; do
            q=${p//$'\xEE\x80\x80\xEE\x80\x81'/$E}
            [ "$q" = "$p" ] && continue
            for a in M_STATE M_SIZE M_CRC M_MTIME M_FLAGS M_STAGE; do
                declare -n arr=$a
                arr[$q]=${arr[$p]}
                unset 'arr[$p]'
                unset -n arr
            done
        done
        ORDER=("${ORDER[@]//$'\xEE\x80\x80\xEE\x80\x81'/$E}")
        write_manifest "$WORK/$NAME.manifest" "$desc"
        verify "$WORK/$NAME.manifest"
    fi
    publish "$NAME"

    # The same volume quick-formatted over the old data.
    local fname=${NAME}_formatted
    cp --sparse=always "$IMG" "$WORK/$fname.img"
    IMG=$WORK/$fname.img
    format_volume
    for p in "${ORDER[@]}"; do
        M_STATE[$p]=deleted
        M_FLAGS[$p]=$(add_flag "${M_FLAGS[$p]}" formatted)
    done
    check_survival "$IMG"
    write_manifest "$WORK/$fname.manifest" "$fname: $FS, ${mib} MiB, cluster $CL bytes, sector 512, quick-formatted over $NAME"
    verify "$WORK/$fname.manifest"
    publish "$fname"
}

publish() {
    gzip -9 -n -c "$WORK/$1.img" >"$OUT/$1.img.gz"
    cp "$WORK/$1.manifest" "$OUT/$1.manifest"
    echo "   $1.img.gz: $(stat -c %s "$OUT/$1.img.gz") bytes, $(grep -vc '^#' "$OUT/$1.manifest") files"
}

[ "$(id -u)" = 0 ] || die "needs root (loop devices and FUSE mounts)"
WANT=("$@")
[ ${#WANT[@]} -gt 0 ] || WANT=(ntfs_basic fat32_basic fat16_basic exfat_basic)
for w in "${WANT[@]}"; do
    case $w in
        ntfs_basic) build ntfs_basic ntfs 64 4096 VELMOR_NTFS ;;
        fat32_basic) build fat32_basic fat 80 1024 VELMOR_F32 "-F 32 -s 2 -S 512 -i 1A2B3C4D" ;;
        fat16_basic) build fat16_basic fat 32 2048 VELMOR_F16 "-F 16 -s 4 -S 512 -i 5E6F7A8B" ;;
        exfat_basic) build exfat_basic exfat 64 4096 VELMOR_EXF ;;
        *) die "unknown image $w" ;;
    esac
done
