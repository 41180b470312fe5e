#!/usr/bin/env python3
"""Writes Numora's default data files (UTF-8 sources, one item a line) from
the one table below: Data.txt and UnitData.txt in English, Data~0419.txt
and UnitData~0419.txt with Russian item names and the same sections and
values line for line. The program compiles them in and writes them to the
device as UTF-16LE with CR LF.

Run from anywhere: python3 calculator/res/data/make_data.py.

Values are texts for the calculator's evaluator: signed exponents ("1e+5"),
"0.5" rather than ".5", letters only in function names and pi. A unit's
value is how many of that unit make the section's first (reference) unit;
a currency's is the worth of one unit in US dollars.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

GAL = '231*0.0254^3'      # US gallon in cubic metres
LBF = '0.45359237*9.80665'  # pound-force in newtons

CONSTANTS = [
    ('PhysicsConst', [
        ('Speed of light (m/s)', 'Скорость света (м/с)', '299792458'),
        ('Planck constant (J*s)', 'Постоянная Планка (Дж*с)', '6.62607015e-34'),
        ('Elementary charge (C)', 'Элементарный заряд (Кл)', '1.602176634e-19'),
        ('Boltzmann constant (J/K)', 'Постоянная Больцмана (Дж/К)', '1.380649e-23'),
        ('Gravitational constant', 'Гравитационная постоянная', '6.6743e-11'),
        ('Standard gravity (m/s2)', 'Ускорение свободного падения', '9.80665'),
        ('Electron mass (kg)', 'Масса электрона (кг)', '9.1093837015e-31'),
        ('Proton mass (kg)', 'Масса протона (кг)', '1.67262192369e-27'),
        ('Vacuum permittivity (F/m)', 'Электрическая постоянная (Ф/м)', '8.8541878128e-12'),
        ('Vacuum permeability (H/m)', 'Магнитная постоянная (Гн/м)', '1.25663706212e-6'),
    ]),
    ('ChemistryConst', [
        ('Avogadro constant (1/mol)', 'Число Авогадро (1/моль)', '6.02214076e+23'),
        ('Gas constant (J/(mol*K))', 'Газовая постоянная (Дж/(моль*К))', '8.314462618'),
        ('Faraday constant (C/mol)', 'Постоянная Фарадея (Кл/моль)', '96485.33212'),
        ('Atomic mass unit (kg)', 'Атомная единица массы (кг)', '1.6605390666e-27'),
        ('Molar volume (L/mol)', 'Молярный объём (л/моль)', '22.41396954'),
        ('Standard atmosphere (Pa)', 'Нормальная атмосфера (Па)', '101325'),
        ('Zero Celsius (K)', 'Ноль Цельсия (К)', '273.15'),
        ('Boltzmann constant (J/K)', 'Постоянная Больцмана (Дж/К)', '1.380649e-23'),
    ]),
    ('MathConst', [
        ('pi', 'Число пи', 'pi'),
        ('e', 'Число e', 'exp(1)'),
        ('Square root of 2', 'Корень из 2', '2^0.5'),
        ('Square root of 3', 'Корень из 3', '3^0.5'),
        ('Golden ratio', 'Золотое сечение', '(1+5^0.5)/2'),
        ('Natural log of 2', 'Натуральный логарифм 2', 'ln(2)'),
        ('Natural log of 10', 'Натуральный логарифм 10', 'ln(10)'),
        ('Euler-Mascheroni constant', 'Постоянная Эйлера', '0.5772156649015329'),
    ]),
    ('OthersConst', [
        ('Astronomical unit (m)', 'Астрономическая единица (м)', '149597870700'),
        ('Light year (m)', 'Световой год (м)', '9460730472580800'),
        ('Parsec (m)', 'Парсек (м)', '149597870700*648000/pi'),
        ('Earth mean radius (m)', 'Средний радиус Земли (м)', '6371000'),
        ('Earth mass (kg)', 'Масса Земли (кг)', '5.9722e+24'),
        ('Moon mass (kg)', 'Масса Луны (кг)', '7.342e+22'),
        ('Sun mass (kg)', 'Масса Солнца (кг)', '1.98847e+30'),
        ('Speed of sound, 20 C (m/s)', 'Скорость звука, 20 C (м/с)', '343'),
    ]),
]

CURRENCIES = [
    ('US Dollar', 'Доллар США', '1'),
    ('Euro', 'Евро', '1.09'),
    ('Pound Sterling', 'Фунт стерлингов', '1.27'),
    ('Japanese Yen', 'Японская иена', '0.0067'),
    ('Chinese Yuan', 'Китайский юань', '0.138'),
    ('Korean Won', 'Корейская вона', '0.00075'),
    ('Russian Ruble', 'Российский рубль', '0.011'),
    ('Swiss Franc', 'Швейцарский франк', '1.13'),
    ('Canadian Dollar', 'Канадский доллар', '0.73'),
    ('Australian Dollar', 'Австралийский доллар', '0.66'),
    ('Indian Rupee', 'Индийская рупия', '0.012'),
    ('Brazilian Real', 'Бразильский реал', '0.18'),
    ('Mexican Peso', 'Мексиканское песо', '0.058'),
    ('Swedish Krona', 'Шведская крона', '0.095'),
    ('Norwegian Krone', 'Норвежская крона', '0.094'),
    ('Danish Krone', 'Датская крона', '0.146'),
    ('Polish Zloty', 'Польский злотый', '0.25'),
    ('Turkish Lira', 'Турецкая лира', '0.029'),
    ('Hong Kong Dollar', 'Гонконгский доллар', '0.128'),
    ('Singapore Dollar', 'Сингапурский доллар', '0.74'),
    ('Ukrainian Hryvnia', 'Украинская гривна', '0.024'),
]

UNITS = [
    ('Length', [
        ('Meter', 'Метр', '1'), ('Kilometer', 'Километр', '0.001'), ('Centimeter', 'Сантиметр', '100'),
        ('Millimeter', 'Миллиметр', '1000'), ('Micrometer', 'Микрометр', '1000000'),
        ('Inch', 'Дюйм', '1/0.0254'), ('Foot', 'Фут', '1/0.3048'), ('Yard', 'Ярд', '1/0.9144'),
        ('Mile', 'Миля', '1/1609.344'), ('Nautical mile', 'Морская миля', '1/1852'),
    ]),
    ('Area', [
        ('Square meter', 'Кв. метр', '1'), ('Square km', 'Кв. километр', '0.000001'),
        ('Hectare', 'Гектар', '0.0001'), ('Are', 'Ар', '0.01'), ('Square cm', 'Кв. сантиметр', '10000'),
        ('Square inch', 'Кв. дюйм', '1/0.0254^2'), ('Square foot', 'Кв. фут', '1/0.3048^2'),
        ('Square yard', 'Кв. ярд', '1/0.9144^2'), ('Acre', 'Акр', '1/(4840*0.9144^2)'),
        ('Square mile', 'Кв. миля', '1/1609.344^2'),
    ]),
    ('Volume', [
        ('Cubic meter', 'Куб. метр', '1'), ('Liter', 'Литр', '1000'), ('Milliliter', 'Миллилитр', '1000000'),
        ('US gallon', 'Галлон США', '1/(%s)' % GAL), ('US quart', 'Кварта США', '4/(%s)' % GAL),
        ('US pint', 'Пинта США', '8/(%s)' % GAL), ('US fluid ounce', 'Жидк. унция США', '128/(%s)' % GAL),
        ('Imperial gallon', 'Англ. галлон', '1/0.00454609'), ('Cubic inch', 'Куб. дюйм', '1/0.0254^3'),
        ('Cubic foot', 'Куб. фут', '1/0.3048^3'),
    ]),
    ('Mass', [
        ('Kilogram', 'Килограмм', '1'), ('Gram', 'Грамм', '1000'), ('Milligram', 'Миллиграмм', '1000000'),
        ('Tonne', 'Тонна', '0.001'), ('Pound', 'Фунт', '1/0.45359237'), ('Ounce', 'Унция', '16/0.45359237'),
        ('Stone', 'Стоун', '1/(14*0.45359237)'), ('Short ton', 'Короткая тонна', '1/(2000*0.45359237)'),
        ('Carat', 'Карат', '5000'),
    ]),
    ('Density', [
        ('kg/m3', 'кг/м3', '1'), ('g/cm3', 'г/см3', '0.001'), ('g/L', 'г/л', '1'), ('kg/L', 'кг/л', '0.001'),
        ('lb/ft3', 'фунт/фут3', '0.3048^3/0.45359237'), ('lb/in3', 'фунт/дюйм3', '0.0254^3/0.45359237'),
        ('lb/US gal', 'фунт/галлон', '(%s)/0.45359237' % GAL),
    ]),
    ('Pressure & Stress', [
        ('Pascal', 'Паскаль', '1'), ('Kilopascal', 'Килопаскаль', '0.001'), ('Megapascal', 'Мегапаскаль', '0.000001'),
        ('Bar', 'Бар', '0.00001'), ('Atmosphere', 'Атмосфера', '1/101325'), ('mm Hg', 'мм рт. ст.', '1/133.322387415'),
        ('psi', 'фунт/дюйм2', '0.0254^2/(%s)' % LBF), ('kgf/cm2', 'кгс/см2', '0.0001/9.80665'),
    ]),
    ('Speed', [
        ('m/s', 'м/с', '1'), ('km/h', 'км/ч', '3.6'), ('mph', 'миль/ч', '3600/1609.344'),
        ('Knot', 'Узел', '3600/1852'), ('ft/s', 'фут/с', '1/0.3048'), ('cm/s', 'см/с', '100'),
    ]),
    ('Power', [
        ('Watt', 'Ватт', '1'), ('Kilowatt', 'Киловатт', '0.001'), ('Horsepower', 'Лош. сила (англ.)', '1/(550*0.3048*%s)' % LBF),
        ('Metric hp', 'Лош. сила', '1/(75*9.80665)'), ('kcal/h', 'ккал/ч', '3600/4184'),
        ('ft*lbf/s', 'фут*фунт/с', '1/(0.3048*%s)' % LBF), ('erg/s', 'эрг/с', '10000000'),
    ]),
    ('Energy', [
        ('Joule', 'Джоуль', '1'), ('Kilojoule', 'Килоджоуль', '0.001'), ('Calorie', 'Калория', '1/4.184'),
        ('Kilocalorie', 'Килокалория', '1/4184'), ('Watt hour', 'Ватт-час', '1/3600'),
        ('Kilowatt hour', 'Киловатт-час', '1/3600000'), ('Electronvolt', 'Электронвольт', '1/1.602176634e-19'),
        ('ft*lbf', 'фут*фунт', '1/(0.3048*%s)' % LBF), ('Erg', 'Эрг', '10000000'),
    ]),
    ('Force', [
        ('Newton', 'Ньютон', '1'), ('Kilonewton', 'Килоньютон', '0.001'), ('Dyne', 'Дина', '100000'),
        ('kgf', 'кгс', '1/9.80665'), ('lbf', 'фунт-сила', '1/(%s)' % LBF), ('Poundal', 'Паундаль', '1/(0.45359237*0.3048)'),
    ]),
    ('Torque', [
        ('N*m', 'Н*м', '1'), ('N*cm', 'Н*см', '100'), ('kgf*m', 'кгс*м', '1/9.80665'),
        ('lbf*ft', 'фунт*фут', '1/(%s*0.3048)' % LBF), ('lbf*in', 'фунт*дюйм', '1/(%s*0.0254)' % LBF),
        ('dyne*cm', 'дина*см', '10000000'),
    ]),
    ('Concentration', [
        ('mol/L', 'моль/л', '1'), ('mmol/L', 'ммоль/л', '1000'), ('umol/L', 'мкмоль/л', '1000000'),
        ('nmol/L', 'нмоль/л', '1e+9'), ('mol/m3', 'моль/м3', '1000'), ('mol/mL', 'моль/мл', '0.001'),
    ]),
    ('Acceleration', [
        ('m/s2', 'м/с2', '1'), ('Standard gravity', 'g', '1/9.80665'), ('ft/s2', 'фут/с2', '1/0.3048'),
        ('Gal (cm/s2)', 'Гал (см/с2)', '100'), ('in/s2', 'дюйм/с2', '1/0.0254'), ('km/h/s', 'км/ч/с', '3.6'),
    ]),
    ('Others', [
        ('Second', 'Секунда', '1'), ('Minute', 'Минута', '1/60'), ('Hour', 'Час', '1/3600'),
        ('Day', 'Сутки', '1/86400'), ('Week', 'Неделя', '1/604800'), ('Year (365 d)', 'Год (365 сут)', '1/31536000'),
    ]),
]


def section(name, items, russian):
    lines = ['%%' + name + '%%']
    lines += ['%s : %s' % (ru if russian else en, value) for en, ru, value in items]
    lines.append('%%End ' + name + '%%')
    return lines


def write(name, lines):
    with open(os.path.join(HERE, name), 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    for russian, suffix in ((False, ''), (True, '~0419')):
        data = ['Rates of exchange as of 2026-01-01, in US dollars.' if not russian
                else 'Курсы валют на 01.01.2026, в долларах США.']
        for name, items in CONSTANTS:
            data += section(name, items, russian)
        data += [''] + section('ExchNation', CURRENCIES, russian)[:-1] + ['', '%%End ExchNation%%']
        write('Data%s.txt' % suffix, data)
        units = []
        for name, items in UNITS:
            units += section(name, items, russian)
        write('UnitData%s.txt' % suffix, units)


if __name__ == '__main__':
    main()
