var a = 0;
var b = 0;

a = 1;
b = 0;
try {
  a = (a / b|0);
  print('not reached');
}catch(_e){ 
  print('caught');
}
print(a);

