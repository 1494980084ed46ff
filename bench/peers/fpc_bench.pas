{ Free Pascal's TMemIniFile doing the loads and the save of LumaroBench.cpp, timing itself.

    peer_fpc_bench FOLDER [MIN_MS [REPETITIONS]]

  FOLDER holds the files lumaro_bench_make_files wrote. Load: parse the file and copy the values
  of the 1096 catalogue keys into strings. Save: parse the big file, set the 1096 keys (the
  English and the German texts in turn), write the file. Each operation runs until MIN_MS
  milliseconds have passed (default 200), REPETITIONS times (default 5); the mean time of each
  repetition goes to standard output as Google Benchmark's JSON would give it. }
program fpc_bench;

{$mode objfpc}{$H+}

uses
  SysUtils, Classes, IniFiles, Linux, UnixType;

const
  Section = 'ExpPrintingSystem3';

type
  TOperation = procedure;

var
  Folder, CurrentPath, SaveTarget: string;
  Keys, English, German: array of string;
  Values: array of string;
  Flip: Boolean;
  MinTimeNs: Int64;
  Repetitions: Integer;
  Results: TStringList;

function NowNs: Int64;
var
  ts: TTimeSpec;
begin
  clock_gettime(CLOCK_MONOTONIC, @ts);
  Result := Int64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
end;

procedure ReadTexts(const Path: string);
var
  Lines: TStringList;
  I, A, B: Integer;
  Line: string;
begin
  Lines := TStringList.Create;
  try
    Lines.LoadFromFile(Path);
    SetLength(Keys, Lines.Count);
    SetLength(English, Lines.Count);
    SetLength(German, Lines.Count);
    SetLength(Values, Lines.Count);
    for I := 0 to Lines.Count - 1 do
    begin
      Line := Lines[I];
      A := Pos(#9, Line);
      B := Pos(#9, Line, A + 1);
      if (A = 0) or (B = 0) then
        raise Exception.CreateFmt('%s, line %d: expected three tab-separated fields', [Path, I + 1]);
      Keys[I] := Copy(Line, 1, A - 1);
      English[I] := Copy(Line, A + 1, B - A - 1);
      German[I] := Copy(Line, B + 1, MaxInt);
    end;
  finally
    Lines.Free;
  end;
end;

procedure LoadOnce;
var
  Ini: TMemIniFile;
  I: Integer;
begin
  Ini := TMemIniFile.Create(CurrentPath);
  try
    for I := 0 to High(Keys) do
      Values[I] := Ini.ReadString(Section, Keys[I], '');
  finally
    Ini.Free;
  end;
end;

procedure SaveOnce;
var
  Ini: TMemIniFile;
  I: Integer;
begin
  Ini := TMemIniFile.Create(SaveTarget);
  try
    if Flip then
      for I := 0 to High(Keys) do Ini.WriteString(Section, Keys[I], German[I])
    else
      for I := 0 to High(Keys) do Ini.WriteString(Section, Keys[I], English[I]);
    Ini.UpdateFile;
  finally
    Ini.Free;
  end;
  Flip := not Flip;
end;

procedure CopyFile(const Source, Target: string);
var
  Lines: TMemoryStream;
begin
  Lines := TMemoryStream.Create;
  try
    Lines.LoadFromFile(Source);
    Lines.SaveToFile(Target);
  finally
    Lines.Free;
  end;
end;

procedure Measure(const Name: string; Operation: TOperation);
var
  Rep: Integer;
  Iterations, Start, Elapsed: Int64;
begin
  Operation;  // warm-up
  for Rep := 1 to Repetitions do
  begin
    Iterations := 0;
    Start := NowNs;
    repeat
      Operation;
      Inc(Iterations);
      Elapsed := NowNs - Start;
    until Elapsed >= MinTimeNs;
    Results.Add(Format('{"name": "%s", "run_name": "%s", "run_type": "iteration", ' +
      '"iterations": %d, "real_time": %.1f, "time_unit": "ns"}',
      [Name, Name, Iterations, Elapsed / Iterations]));
  end;
end;

procedure MeasureLoad(const Name, Path: string);
begin
  CurrentPath := Path;
  Measure(Name, @LoadOnce);
  if Values[2] <> 'Abbrechen' then
    raise Exception.CreateFmt('%s: the file was not read', [Path]);
end;

procedure MeasureSave(const Name, Path: string);
begin
  SaveTarget := Folder + '/save-fpc.ini';
  CopyFile(Path, SaveTarget);
  Flip := False;
  Measure(Name, @SaveOnce);
  DeleteFile(SaveTarget);
end;

var
  I: Integer;
begin
  if ParamCount < 1 then
  begin
    WriteLn(StdErr, 'usage: peer_fpc_bench FOLDER [MIN_MS [REPETITIONS]]');
    Halt(2);
  end;
  DefaultFormatSettings.DecimalSeparator := '.';
  Folder := ParamStr(1);
  MinTimeNs := StrToInt64Def(ParamStr(2), 200) * 1000000;
  Repetitions := StrToIntDef(ParamStr(3), 5);
  Results := TStringList.Create;
  try
    ReadTexts(Folder + '/texts.tsv');
    MeasureLoad('TMemIniFile/Load/de', Folder + '/de.ini');
    MeasureLoad('TMemIniFile/Load/big', Folder + '/big.ini');
    MeasureLoad('TMemIniFile/Load/big10', Folder + '/big10.ini');
    MeasureSave('TMemIniFile/Save/big', Folder + '/big.ini');
    MeasureSave('TMemIniFile/Save/big10', Folder + '/big10.ini');
    WriteLn('{"context": {"peer": "Free Pascal ', {$I %FPCVERSION%}, ' TMemIniFile"}, "benchmarks": [');
    for I := 0 to Results.Count - 1 do
      if I < Results.Count - 1 then WriteLn('  ', Results[I], ',') else WriteLn('  ', Results[I]);
    WriteLn(']}');
  finally
    Results.Free;
  end;
end.
