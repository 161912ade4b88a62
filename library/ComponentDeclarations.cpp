/*
 * Turns a JSON declaration file into live components under a QObject owner. CreateComponents
 * parses the file, builds the components without a parent while it checks names and classes,
 * parents them together, and then runs ApplyDeclaration on each one, so that references resolve in
 * either direction. The helpers above it convert and check JSON values, and they report through a
 * shared Context, whose Fail throws, so the first bad value ends the load. Ownership passes to the
 * owner alone only after the last declaration has been applied. FindComponent looks children up by
 * name afterwards.
 */
#include "library/ComponentDeclarations.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSet>
#include <memory>
#include <vector>

// Outside any namespace: the resource's initialiser has global linkage.
static void InitDataModuleResourcesOnce()
{
    // Refers to the resource by name, so that it is registered even when it is linked from a
    // static library, where the linker may drop an object file that nothing mentions. Without it
    // the :/datamodules paths might not open.
    Q_INIT_RESOURCE(datamodules);
}

namespace componentdecl {

namespace {

using data::TDataSet;

// One component being loaded, for the messages.
struct Context
{
    QString file;
    // Empty until a declaration's Name has been read; Fail then names the file alone.
    QString component;

    // Marked noreturn so that helpers with a result can end in this call without a return. With
    // file a.json, component QryA and a fractional Size, the text is: Declaraciones 'a.json',
    // componente 'QryA': Size debe ser un número entero.
    [[noreturn]] void Fail(const QString &fault) const
    {
        QString where = QStringLiteral("Declaraciones '%1'").arg(file);
        if (!component.isEmpty())
            where += QStringLiteral(", componente '%1'").arg(component);
        throw EDeclarationError(where + QStringLiteral(": ") + fault);
    }
};

// Gives the class name as declaration files spell it. The metaobject's own name, used for other
// classes, would carry the namespace, as in host::SQuery.
QString ClassName(const QObject *o)
{
    // The more specific datasets are asked before TDataSet because qobject_cast also succeeds for
    // a base class: tested later, a query would be reported as a plain TDataSet.
    if (qobject_cast<const host::SQuery *>(o))
        return QStringLiteral("SQuery");
    if (qobject_cast<const host::SClientDataSet *>(o))
        return QStringLiteral("SClientDataSet");
    if (qobject_cast<const TDataSet *>(o))
        return QStringLiteral("TDataSet");
    if (qobject_cast<const host::SDatabase *>(o))
        return QStringLiteral("SDatabase");
    if (qobject_cast<const host::SDCOMConnection *>(o))
        return QStringLiteral("SDCOMConnection");
    return QString::fromLatin1(o->metaObject()->className());
}

// Matches the class name exactly, case included, and returns a component with no parent, so the
// unique_ptr is its sole owner. A class added here needs a branch in ClassName too, or messages
// show its qualified name.
std::unique_ptr<QObject> NewComponent(const QString &className, const Context &ctx)
{
    if (className == QLatin1String("TDataSet"))
        return std::make_unique<TDataSet>();
    if (className == QLatin1String("SQuery"))
        return std::make_unique<host::SQuery>();
    if (className == QLatin1String("SClientDataSet"))
        return std::make_unique<host::SClientDataSet>();
    if (className == QLatin1String("SDatabase"))
        return std::make_unique<host::SDatabase>();
    if (className == QLatin1String("SDCOMConnection"))
        return std::make_unique<host::SDCOMConnection>();
    ctx.Fail(QStringLiteral("clase desconocida '%1'").arg(className));
}

// Compares the text with FieldTypeName of each value from ftUnknown to ftAutoInc, so the accepted
// names are the platform's own. ftUnknown itself is passed over, which makes it impossible to
// declare, and so is a type numbered above ftAutoInc unless the bound is moved.
data::TFieldType FieldType(const QJsonValue &v, const Context &ctx)
{
    const QString name = v.toString();
    for (int t = data::ftUnknown; t <= data::ftAutoInc; ++t)
        if (data::FieldTypeName(data::TFieldType(t)) == name && t != data::ftUnknown)
            return data::TFieldType(t);
    ctx.Fail(QStringLiteral("tipo de dato desconocido '%1'").arg(name));
}

data::TParamType ParamType(const QJsonValue &v, const Context &ctx)
{
    // Only an absent key takes the default. A JSON null is not undefined, so it goes on to the
    // table, matches nothing and fails.
    if (v.isUndefined())
        return data::ptInput;
    static const QList<QPair<QString, data::TParamType>> kinds{
        {QStringLiteral("ptInput"), data::ptInput},
        {QStringLiteral("ptOutput"), data::ptOutput},
        {QStringLiteral("ptInputOutput"), data::ptInputOutput},
        {QStringLiteral("ptResult"), data::ptResult}};
    for (const auto &k : kinds)
        if (k.first == v.toString())
            return k.second;
    ctx.Fail(QStringLiteral("clase de parámetro desconocida '%1'").arg(v.toString()));
}

data::TProviderFlags ProviderFlags(const QJsonValue &v, const Context &ctx)
{
    if (!v.isArray())
        ctx.Fail(QStringLiteral("ProviderFlags debe ser una lista"));
    static const QList<QPair<QString, data::TProviderFlag>> names{
        {QStringLiteral("pfInUpdate"), data::pfInUpdate},
        {QStringLiteral("pfInWhere"), data::pfInWhere},
        {QStringLiteral("pfInKey"), data::pfInKey},
        {QStringLiteral("pfHidden"), data::pfHidden}};
    // Starts from no flags, so the list is the whole set and an empty list yields none. Repeating
    // a flag changes nothing.
    data::TProviderFlags flags;
    for (const QJsonValue &item : v.toArray()) {
        bool known = false;
        for (const auto &n : names)
            if (n.first == item.toString()) {
                flags |= n.second;
                known = true;
            }
        if (!known)
            ctx.Fail(QStringLiteral("indicador desconocido '%1'").arg(item.toString()));
    }
    return flags;
}

// Refuses keys outside `allowed`, so a misspelt key never passes unnoticed.
void CheckKeys(const QJsonObject &o, const QSet<QString> &allowed, const QString &what,
               const Context &ctx)
{
    // Keys are compared exactly: "size" is refused where "Size" is allowed.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key()))
            ctx.Fail(QStringLiteral("clave desconocida '%1' en %2").arg(it.key(), what));
}

QString RequiredText(const QJsonObject &o, const QString &key, const QString &what,
                     const Context &ctx)
{
    const QJsonValue v = o.value(key);
    // Blank text counts as missing, but the trimming serves this test only: a name with spaces
    // around it is returned with them.
    if (!v.isString() || v.toString().trimmed().isEmpty())
        ctx.Fail(QStringLiteral("%1 sin %2").arg(what, key));
    return v.toString();
}

int Integer(const QJsonValue &v, const QString &key, const Context &ctx)
{
    // toInteger gives 0 for a number with a fraction, so 1.5 is compared with 0 and refused, while
    // 8.0 equals 8 and passes. The isDouble test is needed because a text would give 0 on both
    // sides and look equal.
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        ctx.Fail(QStringLiteral("%1 debe ser un número entero").arg(key));
    return int(v.toInteger());
}

bool Boolean(const QJsonValue &v, const QString &key, const Context &ctx)
{
    // Checked first because toBool would silently turn 1 or "true" into false.
    if (!v.isBool())
        ctx.Fail(QStringLiteral("%1 debe ser true o false").arg(key));
    return v.toBool();
}

// Adds the fields in list order, after those the dataset already has. Optional attributes are set
// only when their key is present, so otherwise the field stays as AddField made it.
void AddFields(TDataSet &ds, const QJsonValue &v, const Context &ctx)
{
    if (!v.isArray())
        ctx.Fail(QStringLiteral("Fields debe ser una lista"));
    static const QSet<QString> keys{
        QStringLiteral("Name"),          QStringLiteral("DataType"),
        QStringLiteral("Size"),          QStringLiteral("Required"),
        QStringLiteral("ReadOnly"),      QStringLiteral("DisplayLabel"),
        QStringLiteral("AutoIncrement"), QStringLiteral("ProviderFlags")};
    for (const QJsonValue &item : v.toArray()) {
        // An item that is not an object becomes an empty one here. It passes CheckKeys and is then
        // refused by RequiredText for having no Name.
        const QJsonObject f = item.toObject();
        CheckKeys(f, keys, QStringLiteral("un campo"), ctx);
        const QString name = RequiredText(f, QStringLiteral("Name"), QStringLiteral("campo"), ctx);
        // Fields are added one at a time, so this catches a repeat within the list as well as a
        // field the dataset had before.
        if (ds.FindField(name))
            ctx.Fail(QStringLiteral("campo '%1' repetido").arg(name));
        const data::TFieldType type = FieldType(f.value(QStringLiteral("DataType")), ctx);
        const int size = f.contains(QStringLiteral("Size"))
                             ? Integer(f.value(QStringLiteral("Size")), QStringLiteral("Size"), ctx)
                             : 0;
        const bool required =
            f.contains(QStringLiteral("Required")) &&
            Boolean(f.value(QStringLiteral("Required")), QStringLiteral("Required"), ctx);
        data::TField *field = ds.AddField(name, type, size, required);
        if (f.contains(QStringLiteral("ReadOnly")))
            field->SetReadOnly(
                Boolean(f.value(QStringLiteral("ReadOnly")), QStringLiteral("ReadOnly"), ctx));
        if (f.contains(QStringLiteral("DisplayLabel")))
            field->SetDisplayLabel(f.value(QStringLiteral("DisplayLabel")).toString());
        const QJsonValue autoInc = f.value(QStringLiteral("AutoIncrement"));
        // An object sets seed and step, with 1 for the one left out: a Seed of 100 alone gives 100
        // and 1. A boolean switches the counter on or off, so an explicit false is acted on, while
        // an absent key leaves the field alone.
        if (autoInc.isObject()) {
            const QJsonObject a = autoInc.toObject();
            CheckKeys(a, {QStringLiteral("Seed"), QStringLiteral("Step")},
                      QStringLiteral("AutoIncrement"), ctx);
            field->MakeAutoIncrement(
                a.contains(QStringLiteral("Seed"))
                    ? Integer(a.value(QStringLiteral("Seed")), QStringLiteral("Seed"), ctx)
                    : 1,
                a.contains(QStringLiteral("Step"))
                    ? Integer(a.value(QStringLiteral("Step")), QStringLiteral("Step"), ctx)
                    : 1);
        } else if (!autoInc.isUndefined()) {
            if (Boolean(autoInc, QStringLiteral("AutoIncrement"), ctx))
                field->MakeAutoIncrement();
            else
                field->MakeOrdinary();
        }
        if (f.contains(QStringLiteral("ProviderFlags")))
            field->SetProviderFlags(ProviderFlags(f.value(QStringLiteral("ProviderFlags")), ctx));
    }
}

QStringList SqlLines(const QJsonValue &v, const Context &ctx)
{
    if (!v.isArray())
        ctx.Fail(QStringLiteral("SQL debe ser una lista de líneas"));
    QStringList lines;
    for (const QJsonValue &line : v.toArray()) {
        // Checked because toString would turn a number or a null into an empty line, and the
        // statement would change without notice.
        if (!line.isString())
            ctx.Fail(QStringLiteral("cada línea de SQL debe ser un texto"));
        lines << line.toString();
    }
    return lines;
}

// Declares the type and kind of parameters (created by the SQL for a query,
// created here for a client dataset).
void DeclareParams(data::TParams &params, bool create, const QJsonValue &v, const Context &ctx)
{
    if (!v.isArray())
        ctx.Fail(QStringLiteral("Params debe ser una lista"));
    static const QSet<QString> keys{QStringLiteral("Name"), QStringLiteral("DataType"),
                                    QStringLiteral("ParamType")};
    for (const QJsonValue &item : v.toArray()) {
        const QJsonObject p = item.toObject();
        CheckKeys(p, keys, QStringLiteral("un parámetro"), ctx);
        const QString name =
            RequiredText(p, QStringLiteral("Name"), QStringLiteral("parámetro"), ctx);
        const data::TFieldType type = FieldType(p.value(QStringLiteral("DataType")), ctx);
        const data::TParamType kind = ParamType(p.value(QStringLiteral("ParamType")), ctx);
        data::TParam *param = params.FindParam(name);
        // When creating, a parameter already found means a repeated entry. For a query, finding it
        // is the expected case: the entry updates what the SQL made, and a second entry for the
        // same name overwrites the first.
        if (create) {
            if (param)
                ctx.Fail(QStringLiteral("parámetro '%1' repetido").arg(name));
            params.CreateParam(type, name, kind);
            continue;
        }
        if (!param)
            ctx.Fail(QStringLiteral("el parámetro '%1' no está en el SQL").arg(name));
        param->SetDataType(type);
        param->SetParamType(kind);
    }
}

// Searches the owner's direct children, ignoring case, and returns a T that is never null. The
// first name match settles it: a child of another class is an error, not a reason to search on.
// The file's components must have their parent by now, or they would not be found.
template <class T>
T *Reference(QObject &owner, const QJsonValue &v, const QString &key, const Context &ctx)
{
    const QString name = v.toString();
    for (QObject *child : owner.children())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            if (T *typed = qobject_cast<T *>(child))
                return typed;
            ctx.Fail(QStringLiteral("%1 '%2' es de la clase %3").arg(key, name, ClassName(child)));
        }
    ctx.Fail(QStringLiteral("%1 '%2' no existe").arg(key, name));
}

// Keys every class knows, then those of each class; the rest are Qt
// properties.
void ApplyDeclaration(QObject &owner, QObject &component, const QJsonObject &decl,
                      const Context &ctx)
{
    static const QSet<QString> common{QStringLiteral("Class"), QStringLiteral("Name")};
    auto *dataSet = qobject_cast<TDataSet *>(&component);
    auto *query = qobject_cast<host::SQuery *>(&component);
    auto *client = qobject_cast<host::SClientDataSet *>(&component);

    // SQL goes first: it rebuilds the query's parameters, which Params then
    // declares.
    if (decl.contains(QStringLiteral("SQL"))) {
        // Refused here because the loop below skips the SQL key and would let it pass unnoticed on
        // another class.
        if (!query)
            ctx.Fail(QStringLiteral("SQL es solo de SQuery"));
        query->SetSQL(SqlLines(decl.value(QStringLiteral("SQL")), ctx));
    }
    // QJsonObject walks its keys in sorted order, not in file order, so the layout of the file has
    // no effect. Params sorts before SQL, which is why SQL cannot wait for its turn in this loop.
    for (auto it = decl.begin(); it != decl.end(); ++it) {
        const QString &key = it.key();
        const QJsonValue v = it.value();
        if (common.contains(key) || key == QLatin1String("SQL"))
            continue;
        // The branches test the class as well as the key. Filter on an SDatabase, for example,
        // matches none of them and reaches the property branch, where it fails unless the class
        // has a Qt property of that name.
        if (key == QLatin1String("Fields") && dataSet) {
            AddFields(*dataSet, v, ctx);
        } else if (key == QLatin1String("Params") && (query || client)) {
            DeclareParams(query ? query->Params() : client->Params(), client != nullptr, v, ctx);
        } else if (key == QLatin1String("CachedUpdates") && dataSet) {
            dataSet->SetCachedUpdates(Boolean(v, key, ctx));
        } else if (key == QLatin1String("Filter") && dataSet) {
            dataSet->SetFilter(v.toString());
        } else if (key == QLatin1String("Filtered") && dataSet) {
            dataSet->SetFiltered(Boolean(v, key, ctx));
        } else if (key == QLatin1String("Connection") && query) {
            query->SetConnection(Reference<host::SDatabase>(owner, v, key, ctx));
        } else if (key == QLatin1String("UpdateTableName") && query) {
            query->SetUpdateTableName(v.toString());
        } else if (key == QLatin1String("RemoteServer") && client) {
            client->SetRemoteServer(Reference<host::SDCOMConnection>(owner, v, key, ctx));
        } else {
            const QMetaObject *meta = component.metaObject();
            const int index = meta->indexOfProperty(key.toLatin1().constData());
            // Inherited properties come first in the index, and QObject has objectName alone, at
            // 0, so a class's own begin at 1. Refusing the lower range leaves naming to the Name
            // key, which is checked for duplicates.
            if (index < 0 || index < QObject::staticMetaObject.propertyCount())
                ctx.Fail(QStringLiteral("la clase %1 no tiene la propiedad '%2'")
                             .arg(ClassName(&component), key));
            const QMetaProperty property = meta->property(index);
            // write converts the JSON value to the property's type and returns false when it
            // cannot, or when the property is read-only.
            if (!property.write(&component, v.toVariant()))
                ctx.Fail(QStringLiteral("valor no válido para la propiedad '%1'").arg(key));
        }
    }
}

QJsonArray ReadComponents(const QString &fileName, const Context &ctx)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        ctx.Fail(QStringLiteral("no se puede leer: %1").arg(file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (doc.isNull())
        ctx.Fail(QStringLiteral("JSON no válido en la posición %1: %2")
                     .arg(error.offset)
                     .arg(error.errorString()));
    // A file whose root is an array gives an empty object here: it has no key to refuse, and fails
    // next for lack of Components.
    const QJsonObject root = doc.object();
    CheckKeys(root, {QStringLiteral("Components")}, QStringLiteral("el archivo"), ctx);
    if (!root.value(QStringLiteral("Components")).isArray())
        ctx.Fail(QStringLiteral("falta la lista Components"));
    return root.value(QStringLiteral("Components")).toArray();
}

} // namespace

void InitDataModuleResources()
{
    // A local static is initialised once, even when several threads arrive together; later calls
    // find it set and do nothing.
    static const bool done = (InitDataModuleResourcesOnce(), true);
    (void)done;
}

QList<QObject *> CreateComponents(QObject &owner, const QString &fileName)
{
    InitDataModuleResources();
    Context ctx{fileName, QString()};
    const QJsonArray declarations = ReadComponents(fileName, ctx);

    // Created unowned first, so that a failure leaves the owner untouched.
    std::vector<std::unique_ptr<QObject>> created;
    // Holds names in capitals, starting with the owner's present children, so QryA clashes with
    // qrya whether that one comes from this file or from an earlier load.
    QSet<QString> names;
    for (QObject *child : owner.children())
        if (!child->objectName().isEmpty())
            names.insert(child->objectName().toUpper());
    for (const QJsonValue &item : declarations) {
        if (!item.isObject())
            ctx.Fail(QStringLiteral("cada componente debe ser un objeto"));
        const QJsonObject decl = item.toObject();
        // Cleared so that a missing Name is not reported under the previous component's name.
        ctx.component.clear();
        const QString name =
            RequiredText(decl, QStringLiteral("Name"), QStringLiteral("componente"), ctx);
        ctx.component = name;
        if (names.contains(name.toUpper()))
            ctx.Fail(QStringLiteral("el nombre ya existe en '%1'").arg(owner.objectName()));
        names.insert(name.toUpper());
        std::unique_ptr<QObject> component = NewComponent(
            RequiredText(decl, QStringLiteral("Class"), QStringLiteral("componente"), ctx), ctx);
        component->setObjectName(name);
        created.push_back(std::move(component));
    }

    // Parented before the properties, so references can name any of them.
    for (auto &c : created)
        c->setParent(&owner);
    // EDeclarationError is itself an rtl::Exception, so its handler must stay first; otherwise its
    // message would be given the file and component a second time.
    try {
        // The first pass added one component per declaration or ended the load, so index i means
        // the same item in both lists.
        for (qsizetype i = 0; i < declarations.size(); ++i) {
            ctx.component = created[size_t(i)]->objectName();
            ApplyDeclaration(owner, *created[size_t(i)], declarations[i].toObject(), ctx);
        }
    } catch (const EDeclarationError &) {
        throw; // the unique_ptrs delete the components, which leave the owner
    } catch (const rtl::Exception &e) {
        // Errors raised by the setters gain the file and component here and reach the caller as
        // EDeclarationError.
        ctx.Fail(e.Message());
    }
    QList<QObject *> result;
    // Done last, once nothing can refuse the load: the owner is already the parent, and a
    // unique_ptr still holding its component would delete it on return.
    for (auto &c : created)
        result << c.release();
    return result;
}

// Takes the first match in the order of the child list. It throws rather than return null, so the
// template version can cast the result at once.
QObject *FindComponent(const QObject &owner, const QString &name)
{
    for (QObject *child : owner.children())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    throw EDeclarationError(
        QStringLiteral("'%1' no tiene el componente '%2'").arg(owner.objectName(), name));
}

} // namespace componentdecl
