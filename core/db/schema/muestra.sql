-- Sample rows for a demonstration installation: users, client companies with their
-- addresses and register rows, accounting and modules companies in EmpreConta, and two
-- tasks of the administrator. Runs on the main database (Brivane) once brivane.sql and
-- empreconta.sql have run; EmpreConta is reached through three-part names.
-- Passwords are empty: each user chooses one at the first login.

INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) VALUES ('001', 'Administrador', '', NULL, 1, 0, 1)
GO
INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) VALUES ('002', 'María López Sánchez', '', NULL, 1, 0, 1)
GO
INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) VALUES ('003', 'Javier Ruiz Ortega', '', NULL, 1, 0, 0)
GO
INSERT INTO usuarios (usu, nom, pass, caduca, mostrar, bloqueo, copias) VALUES ('004', 'Carmen Navarro Díaz', '', NULL, 0, 0, 0)
GO

-- Addresses of the client companies and persons (payroll address book).
INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  VALUES ('B46382917', 0, 'ASESORÍA MARTÍNEZ Y ASOCIADOS, S.L.', '', '', 'Asesoría Martínez', 'C/', 'Colón', '24', '3º', 'B', '', '46004', 'Valencia', 'Valencia', '963512478', '', '963512479', 'www.asesoriamartinez.es', 'info@asesoriamartinez.es', 'S', 'N')
GO
INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  VALUES ('A28471639', 0, 'CONSTRUCCIONES HERMANOS GARCÍA, S.A.', '', '', 'Hermanos García', 'Avda', 'de la Albufera', '112', '', '', '', '28038', 'Madrid', 'Madrid', '914780235', '619204387', '', '', 'obras@hermanosgarcia.es', 'S', 'N')
GO
INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  VALUES ('B03925146', 0, 'PANADERÍA LA ESPIGA, S.L.', '', '', 'La Espiga', 'C/', 'Mayor', '7', 'Bajo', '', '', '03002', 'Alicante', 'Alicante', '965213364', '', '', '', 'pedidos@laespiga.es', 'S', 'N')
GO
INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  VALUES ('48296173Z', 0, 'FERNÁNDEZ', 'GIL', 'LUCÍA', 'Fisioterapia Lucía Fernández', 'C/', 'Pintor Sorolla', '15', '1º', 'A', '', '46002', 'Valencia', 'Valencia', '963940172', '677305918', '', '', 'lucia.fernandez@correo.es', 'S', 'N')
GO
INSERT INTO direccio (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  VALUES ('73014582R', 0, 'ROMERO', 'BLASCO', 'ANTONIO', '', 'Pza', 'de España', '3', '2º', 'C', '', '12001', 'Castellón de la Plana', 'Castellón', '964228150', '', '', '', '', 'S', 'N')
GO

-- The same clients in the address book of the other programs.
INSERT INTO empreconta.dbo.dircon (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  SELECT dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja FROM direccio
GO
INSERT INTO empreconta.dbo.dircon (dir_nif, dir_ndir, dir_ape1, dir_ape2, dir_nom, dir_raz, dir_sig, dir_dom, dir_num, dir_pis, dir_pue, dir_esc, dir_cpo, dir_pob, dir_pro, dir_tel, dir_movil, dir_fax, dir_web, dir_email, dir_prin, dir_baja)
  VALUES ('20481937T', 0, 'SORIANO', 'PASCUAL', 'ELENA', 'Librería Soriano', 'C/', 'San Vicente Mártir', '58', '', '', '', '46007', 'Valencia', 'Valencia', '963806641', '655019283', '', '', 'elena@libreriasoriano.es', 'S', 'N')
GO

-- Accounting (C) and modules (O) companies.
INSERT INTO empreconta.dbo.empconta (emp_cod, apli, emp_cif, ndir, emp_baja) VALUES (1, 'C', 'B46382917', 0, NULL)
GO
INSERT INTO empreconta.dbo.empconta (emp_cod, apli, emp_cif, ndir, emp_baja) VALUES (2, 'C', 'A28471639', 0, NULL)
GO
INSERT INTO empreconta.dbo.empconta (emp_cod, apli, emp_cif, ndir, emp_baja) VALUES (3, 'C', 'B03925146', 0, NULL)
GO
INSERT INTO empreconta.dbo.empconta (emp_cod, apli, emp_cif, ndir, emp_baja) VALUES (1, 'O', '48296173Z', 0, NULL)
GO
INSERT INTO empreconta.dbo.empconta (emp_cod, apli, emp_cif, ndir, emp_baja) VALUES (2, 'O', '20481937T', 0, NULL)
GO

-- The company register.
INSERT INTO empresas (emp_cod, emp_nif, emp_ndir, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con, baja_G, baja_A, baja_T, baja_M, baja_osi, baja_con, baja_fac)
  VALUES (1, 'A28471639', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'N', 2, 'N', 'N', 'N', 'N', 'N', 'N', 'N')
GO
INSERT INTO empresas (emp_cod, emp_nif, emp_ndir, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con, baja_G, baja_A, baja_T, baja_M, baja_osi, baja_con, baja_fac)
  VALUES (2, 'B03925146', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'N', 3, 'N', 'N', 'N', 'N', 'N', 'N', 'N')
GO
INSERT INTO empresas (emp_cod, emp_nif, emp_ndir, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con, baja_G, baja_A, baja_T, baja_M, baja_osi, baja_con, baja_fac)
  VALUES (3, 'B46382917', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'N', 1, 'N', 'N', 'N', 'N', 'N', 'N', 'N')
GO
INSERT INTO empresas (emp_cod, emp_nif, emp_ndir, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con, baja_G, baja_A, baja_T, baja_M, baja_osi, baja_con, baja_fac)
  VALUES (4, '20481937T', 0, 2, NULL, NULL, NULL, NULL, NULL, 'N', NULL, 'N', 'N', 'N', 'N', 'N', 'N', 'N')
GO
INSERT INTO empresas (emp_cod, emp_nif, emp_ndir, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con, baja_G, baja_A, baja_T, baja_M, baja_osi, baja_con, baja_fac)
  VALUES (5, '48296173Z', 0, 1, NULL, NULL, NULL, NULL, NULL, 'N', NULL, 'N', 'N', 'N', 'N', 'N', 'N', 'N')
GO
INSERT INTO empresas (emp_cod, emp_nif, emp_ndir, emp_osi, emp_fac, g, a, t, m, emp_ren, emp_con, baja_G, baja_A, baja_T, baja_M, baja_osi, baja_con, baja_fac)
  VALUES (6, '73014582R', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'N', NULL, 'N', 'N', 'N', 'N', 'N', 'N', 'N')
GO

-- Two coming tasks of the administrator, with a reminder a quarter of an hour before.
INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, Tiempo_Aviso, Estado, Fecha_aviso, Nota)
  VALUES (1, '001', 'Presentar el modelo 303 de Panadería La Espiga', DATEADD(day, 1, GETDATE()), DATEADD(hour, 1, DATEADD(day, 1, GETDATE())), '1', 15, 'P', DATEADD(day, 1, GETDATE()), '<p>Revisar las facturas del trimestre antes de presentar.</p>')
GO
INSERT INTO tareas (id, usu, Asunto, Fecha_Comienzo, Fecha_Fin, Aviso, Tiempo_Aviso, Estado, Fecha_aviso, Nota)
  VALUES (2, '001', 'Reunión con Construcciones Hermanos García', DATEADD(day, 2, GETDATE()), DATEADD(hour, 2, DATEADD(day, 2, GETDATE())), '1', 15, 'P', DATEADD(day, 2, GETDATE()), '<p>Cierre contable y previsión del impuesto de sociedades.</p>')
GO
