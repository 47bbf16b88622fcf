# Shared by the end-to-end scripts: prepares a synthetic dataset.
#
#   prepare_dataset <gen_recon> <ngrid> <nyears> <seed> <work-dir>
#
# Generates xy.txt and recon.txt into the work directory, or reuses them when
# the stamp of the last generation there matches.
prepare_dataset() {
  local gen=$1 ngrid=$2 nyears=$3 seed=$4 dir=$5
  local stamp="gen_recon $ngrid $nyears --seed $seed --step 0.5"
  if [[ -f $dir/recon.txt && -f $dir/xy.txt && -f $dir/.dataset &&
        "$(cat "$dir/.dataset")" == "$stamp" ]]; then
    echo "reusing the dataset in $dir"
  else
    echo "generating $ngrid grid points x $nyears years in $dir"
    rm -f "$dir/.dataset"
    # A 0.5 degree step keeps even 15000 grid points on a plausible map.
    "$gen" "$ngrid" "$nyears" "$dir" --seed "$seed" --step 0.5
    echo "$stamp" > "$dir/.dataset"
  fi
}

# Refuses a work dir inside the source tree, so that large datasets and
# output files never end up in the repository; prints the absolute path.
outside_source_tree() {
  local source_dir=$1 dir
  dir=$(realpath -m "$2")
  case "$dir/" in
    "$source_dir"/*)
      echo "work dir $dir lies inside the source tree: choose one outside it" >&2
      return 1
      ;;
  esac
  echo "$dir"
}
