-- Main database Brivane: users, permissions, the company register, the payroll
-- address book, notes, notices, agenda tasks and mail settings.
--
-- Type choices where the programs' own statements leave them open:
--   usuarios.usu       nvarchar(3), key: codes "001" to "999".
--   usuarios.pass      nvarchar(10): scrambled text keeps the typed length (10 at most).
--   usuarios.caduca    datetime; NULL or 1900 and earlier mean no expiry.
--   usuarios.mostrar, bloqueo, copias   bit (written 1/0, read as true/false).
--   permisos.emp       nvarchar(10): a program's company code as text ('' for income tax).
--   permisos.cod       int: the income-tax person's code (personal.cod).
--   permisos.deneg, lectura   int 1/0 (income-tax rows write '' into lectura, read as 0).
--   direccio           same columns as EmpreConta's dircon; key dir_nif + dir_ndir.
--   notas, avisos      the merge keys (apli, emp/ope, ejer, aux, regimen, linea) plus
--                      the date and text of the note or notice.
--   empresas, tareas, ConfMail   created exactly as the manager and the agenda create them:
--                      no key, no index, every column nullable.

CREATE TABLE usuarios (
  usu nvarchar(3) NOT NULL PRIMARY KEY,
  nom nvarchar(50) NULL,
  pass nvarchar(10) NULL,
  caduca datetime NULL,
  mostrar bit NULL,
  bloqueo bit NULL,
  copias bit NULL
)
GO

CREATE TABLE permisos (
  emp nvarchar(10) NULL,
  dec nvarchar(15) NULL,
  cod int NULL,
  usu nvarchar(3) NULL,
  apli nvarchar(1) NULL,
  regimen nvarchar(1) NULL,
  deneg int NULL,
  lectura int NULL
)
GO
CREATE INDEX IX_permisos_usu ON permisos (usu, apli)
GO

CREATE TABLE empresas ( emp_cod int NULL,emp_nif nvarchar (15) COLLATE Modern_Spanish_CI_AS NULL,emp_ndir tinyint NULL,emp_osi int NULL,emp_fac int NULL,emp_ren nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,emp_con int NULL,g nvarchar (3) COLLATE Modern_Spanish_CI_AS NULL,a nvarchar (3) COLLATE Modern_Spanish_CI_AS NULL,t nvarchar (3) COLLATE Modern_Spanish_CI_AS NULL,m nvarchar (3) COLLATE Modern_Spanish_CI_AS NULL,baja_G nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,baja_A nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,baja_T nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,baja_M nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,baja_osi nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,baja_con nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL,baja_fac nvarchar (1) COLLATE Modern_Spanish_CI_AS NULL)
GO

CREATE TABLE direccio (
  dir_nif nvarchar(15) NOT NULL,
  dir_ndir tinyint NOT NULL,
  dir_ape1 nvarchar(60) NULL,
  dir_ape2 nvarchar(30) NULL,
  dir_nom nvarchar(30) NULL,
  dir_raz nvarchar(60) NULL,
  dir_sig nvarchar(5) NULL,
  dir_dom nvarchar(60) NULL,
  dir_num nvarchar(5) NULL,
  dir_pis nvarchar(5) NULL,
  dir_pue nvarchar(5) NULL,
  dir_esc nvarchar(5) NULL,
  dir_cpo nvarchar(5) NULL,
  dir_pob nvarchar(40) NULL,
  dir_pro nvarchar(30) NULL,
  dir_tel nvarchar(15) NULL,
  dir_movil nvarchar(15) NULL,
  dir_fax nvarchar(15) NULL,
  dir_web nvarchar(60) NULL,
  dir_email nvarchar(60) NULL,
  dir_prin nvarchar(1) NULL,
  dir_baja nvarchar(1) NULL,
  PRIMARY KEY (dir_nif, dir_ndir)
)
GO

CREATE TABLE notas (
  apli nvarchar(1) NULL,
  emp int NULL,
  ejer smallint NULL,
  aux nvarchar(20) NULL,
  fecha datetime NULL,
  nota ntext NULL
)
GO
CREATE INDEX IX_notas_apli ON notas (apli, emp, ejer)
GO

CREATE TABLE avisos (
  apli nvarchar(1) NULL,
  ope int NULL,
  regimen nvarchar(1) NULL,
  linea int NULL,
  fecha datetime NULL,
  texto nvarchar(255) NULL
)
GO
CREATE INDEX IX_avisos_apli ON avisos (apli, ope)
GO

Create table tareas ( id int NULL,usu nvarchar(3) NULL,Asunto nvarchar(100) NULL,Fecha_Comienzo smalldatetime NULL,Fecha_Fin smalldatetime NULL,Aviso nvarchar(1) NULL,Tiempo_Aviso int NULL,Estado nvarchar(1) NULL,Fecha_aviso smalldatetime NULL,Nota ntext )
GO

CREATE TABLE [ConfMail] ( [Email] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, [Smtp] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, [Puerto] [nvarchar] (5) COLLATE Modern_Spanish_CI_AS NULL, [Ssl] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [Usuario] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, [Password] [nvarchar] (30) COLLATE Modern_Spanish_CI_AS NULL, [Outlook] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [VisMsg] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [Portal] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [Apli] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [CodUsu] [nvarchar] (3) COLLATE Modern_Spanish_CI_AS NULL ) ON [PRIMARY]
GO
