function Initials(list){
  var s;
  var result;
  result = '';
  for (var s of list) {
    switch (s[1]){
      case ['a'-'m']:
        result = result + s[1];
        break;
      case ['n'-'z']:
        result = result + '-';
        break;
    };
  };
  return result;
}

sl = TStringList.Create();
sl.Add('one');
sl.Add('two');
sl.Add('three');
sl.Add('eleven');
sl.Add('five');
n = 0;
for (var s of sl) {
  print(s);
  n = n + 1;

};
print(n);
for (var s of sl) {
  if (s == 'three') { 
    break;
  };
};
print(s);
print(Initials(sl));
sl.Delete(0);
sl.Insert(1, 'inserted');
for (var s of sl) {
  print(s);
};
sl.Clear();
for (var s of sl) {
  print('never');
};
print(sl.Count());
sl.Free();

