#!/bin/sh
# Times rsvg-convert (librsvg2-bin) drawing 2,000 SVG text labels at 1024 x 768
# beside the engine's BM_SvgTextLabels on the same SVG, and fpc reading the object
# text of BM_ObjectText1000Components, in one run.
#   tools/check/svgtext_bench.sh [path of bench_render]     (from the source root)
set -e
bench=${1:-build/bin/bench_render}
svg=$(mktemp --suffix=.svg)
trap 'rm -f "$svg" "$svg.png"' EXIT
VM_SVGTEXT_OUT="$svg" "$bench" --benchmark_filter='BM_SvgTextLabels|BM_ObjectText1000' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
for i in 1 2 3; do
  start=$(date +%s.%N)
  rsvg-convert -o "$svg.png" "$svg"
  end=$(date +%s.%N)
  echo "rsvg-convert, 2,000 labels: $(echo "($end - $start) * 1000" | bc) ms"
done

# Object text of 1,000 components (the text BM_ObjectText1000Components reads)
# read by fpc's own streaming: ObjectTextToBinary, then ReadComponent, into
# components of the same names and published properties; -O2 as the benchmark.
dir=$(mktemp -d)
trap 'rm -rf "$svg" "$svg.png" "$dir"' EXIT
VM_OBJECTTEXT_OUT="$dir/objects.txt" "$bench" --benchmark_filter='BM_ObjectText1000' >/dev/null
cat > "$dir/objread.pas" <<'PAS'
program objread;
{$mode delphi}{$H+}
uses SysUtils, Classes, DateUtils;
type
  TAlign = (alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom);
  TPanel = class(TComponent)
  private FWidth, FHeight: Integer;
  published
    property Width: Integer read FWidth write FWidth;
    property Height: Integer read FHeight write FHeight;
  end;
  TEdit = class(TComponent)
  private FLeft, FTop, FWidth: Integer; FText: string; FAlign: TAlign;
  published
    property Left: Integer read FLeft write FLeft;
    property Top: Integer read FTop write FTop;
    property Width: Integer read FWidth write FWidth;
    property Text: string read FText write FText;
    property Align: TAlign read FAlign write FAlign;
  end;
var list: TStringList; inp: TStringStream; bin: TMemoryStream; root: TComponent; i: Integer; t: TDateTime;
begin
  RegisterClasses([TPanel, TEdit]);
  list := TStringList.Create;
  list.LoadFromFile(ParamStr(1));
  for i := 1 to 3 do begin
    t := Now;
    inp := TStringStream.Create(list.Text);
    bin := TMemoryStream.Create;
    ObjectTextToBinary(inp, bin);
    bin.Position := 0;
    root := bin.ReadComponent(nil);
    if root.ComponentCount <> 999 then Halt(1);
    WriteLn('fpc, object text of 1,000 components: ', MilliSecondsBetween(Now, t), ' ms');
    root.Free; bin.Free; inp.Free;
  end;
end.
PAS
fpc -Mdelphi -O2 -FE"$dir" "$dir/objread.pas" >/dev/null
"$dir/objread" "$dir/objects.txt"
