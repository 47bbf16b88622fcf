#!/bin/sh
# Writes sw_recon.nc: the example reconstruction (sw_xy.txt, sw_recon.txt) as
# a NetCDF file in the form the drought atlases are published in, a variable
# pdsi(time, lat, lon) with CF attributes and a fill value where the text has
# the missing-value marker. The grid is the same: 5 latitudes by 7
# longitudes, stored latitude by latitude with the longitude varying
# fastest, which is the order of sw_xy.txt. Needs ncgen (Debian package
# netcdf-bin).
#
#   sh make_sw_netcdf.sh [OUT.nc]    (run in this folder; default sw_recon.nc)
set -eu
out=${1:-sw_recon.nc}
cdl=$(mktemp)
trap 'rm -f "$cdl"' EXIT
awk '
  FNR == NR { lat[NR] = $1; lon[NR] = $2; n = NR; next }  # sw_xy.txt
  FNR == 1 { next }                                       # the title line
  {
    years[++nyears] = $1
    for (k = 2; k <= NF; ++k) values = values (values == "" ? "" : ", ") $k
  }
  END {
    # The distinct latitudes and longitudes, in the order of the file.
    for (k = 1; k <= n; ++k) {
      if (!(lat[k] in seen_lat)) { seen_lat[lat[k]] = 1; lats = lats (nlat++ ? ", " : "") lat[k] }
      if (!(lon[k] in seen_lon)) { seen_lon[lon[k]] = 1; lons = lons (nlon++ ? ", " : "") lon[k] }
    }
    print "netcdf sw_recon {"
    print "dimensions:"
    printf "  time = %d ;\n  lat = %d ;\n  lon = %d ;\n", nyears, nlat, nlon
    print "variables:"
    print "  int time(time) ;"
    print "    time:standard_name = \"time\" ;"
    printf "    time:units = \"years since %d-01-01\" ;\n", years[1]
    print "    time:calendar = \"standard\" ;"
    print "  float lat(lat) ;"
    print "    lat:standard_name = \"latitude\" ;"
    print "    lat:units = \"degrees_north\" ;"
    print "  float lon(lon) ;"
    print "    lon:standard_name = \"longitude\" ;"
    print "    lon:units = \"degrees_east\" ;"
    print "  float pdsi(time, lat, lon) ;"
    print "    pdsi:long_name = \"reconstructed Palmer Drought Severity Index\" ;"
    print "    pdsi:_FillValue = -99.999f ;"
    print ""
    print "// global attributes:"
    print "    :Conventions = \"CF-1.8\" ;"
    print "    :title = \"Synthetic PDSI reconstruction, 35 grid points\" ;"
    print "data:"
    printf "  time ="
    for (y = 1; y <= nyears; ++y) printf "%s %d", (y > 1 ? "," : ""), years[y] - years[1]
    print " ;"
    print "  lat = " lats " ;"
    print "  lon = " lons " ;"
    print "  pdsi = " values " ;"
    print "}"
  }
' sw_xy.txt sw_recon.txt > "$cdl"
ncgen -k classic -b -o "$out" "$cdl"
