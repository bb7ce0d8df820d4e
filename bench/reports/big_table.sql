create table big (c0 integer, c1 real, c2 text, c3 date, c4 integer, c5 real, c6 text, c7 date, c8 integer,
  c9 real, c10 text, c11 date, c12 integer, c13 real, c14 text, c15 date, c16 integer, c17 real, c18 text, c19 date);
with recursive n(i) as (select 0 union all select i + 1 from n where i < 99999)
insert into big select i, i / 4.0, 'name ' || (i % 1000), date('2024-01-01', '+' || (i % 365) || ' days'),
  i * 3, i / 8.0 + 1, 'city ' || (i % 97), date('2023-06-01', '+' || (i % 200) || ' days'), i % 7,
  i / 16.0, 'product ' || (i % 50), date('2022-02-01', '+' || (i % 28) || ' days'), i * 11, i / 3.0,
  'region ' || (i % 5), date('2021-03-01', '+' || (i % 31) || ' days'), i % 1000, i / 2.0, 'code ' || i,
  date('2020-01-01', '+' || (i % 1000) || ' days')
from n;
