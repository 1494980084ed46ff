{ Drives Free Pascal's TMemIniFile for the INI interop test.

    fpcini dump <ini> <out>    every section, key and value of <ini> (as FPC reads them) into
                               <out>, one "section key value" line each
    fpcini write <in> <ini>    writes each "section key value" line of <in> into a new <ini>

  Fields are separated by one space; inside a field every byte outside '!'..'~', and '%' and
  '"', is written as %XX (two upper-case hex digits). }
program fpcini;

{$mode objfpc}{$H+}

uses
  SysUtils, Classes, IniFiles;

function Escape(const S: RawByteString): RawByteString;
const
  Hex: array[0..15] of AnsiChar = '0123456789ABCDEF';
var
  I: Integer;
  B: Byte;
begin
  Result := '';
  for I := 1 to Length(S) do
  begin
    B := Ord(S[I]);
    if (B < $21) or (B > $7E) or (B = Ord('%')) or (B = Ord('"')) then
      Result := Result + '%' + Hex[B shr 4] + Hex[B and 15]
    else
      Result := Result + S[I];
  end;
end;

function Unescape(const S: RawByteString): RawByteString;
var
  I: Integer;
begin
  Result := '';
  I := 1;
  while I <= Length(S) do
  begin
    if (S[I] = '%') and (I + 2 <= Length(S)) then
    begin
      Result := Result + AnsiChar(StrToInt('$' + Copy(S, I + 1, 2)));
      Inc(I, 3);
    end
    else
    begin
      Result := Result + S[I];
      Inc(I);
    end;
  end;
end;

procedure DumpIni(const IniName, OutName: string);
var
  Ini: TMemIniFile;
  Sections, Keys, Output: TStringList;
  I, J: Integer;
begin
  Ini := TMemIniFile.Create(IniName);
  Sections := TStringList.Create;
  Keys := TStringList.Create;
  Output := TStringList.Create;
  try
    Ini.ReadSections(Sections);
    for I := 0 to Sections.Count - 1 do
    begin
      Ini.ReadSection(Sections[I], Keys);
      for J := 0 to Keys.Count - 1 do
        Output.Add(Escape(Sections[I]) + ' ' + Escape(Keys[J]) + ' ' +
          Escape(Ini.ReadString(Sections[I], Keys[J], '')));
    end;
    Output.SaveToFile(OutName);
  finally
    Output.Free;
    Keys.Free;
    Sections.Free;
    Ini.Free;
  end;
end;

procedure WriteIni(const InName, IniName: string);
var
  Input, Fields: TStringList;
  Ini: TMemIniFile;
  I: Integer;
begin
  Input := TStringList.Create;
  Fields := TStringList.Create;
  Ini := TMemIniFile.Create(IniName);
  try
    Fields.Delimiter := ' ';
    Fields.StrictDelimiter := True;
    Input.LoadFromFile(InName);
    for I := 0 to Input.Count - 1 do
    begin
      Fields.DelimitedText := Input[I];
      if Fields.Count <> 3 then
        raise Exception.CreateFmt('%s, line %d: expected 3 fields', [InName, I + 1]);
      Ini.WriteString(Unescape(Fields[0]), Unescape(Fields[1]), Unescape(Fields[2]));
    end;
    Ini.UpdateFile;
  finally
    Ini.Free;
    Fields.Free;
    Input.Free;
  end;
end;

begin
  if (ParamCount = 3) and (ParamStr(1) = 'dump') then
    DumpIni(ParamStr(2), ParamStr(3))
  else if (ParamCount = 3) and (ParamStr(1) = 'write') then
    WriteIni(ParamStr(2), ParamStr(3))
  else
  begin
    WriteLn(StdErr, 'usage: fpcini dump <ini> <out> | fpcini write <in> <ini>');
    Halt(2);
  end;
end.
